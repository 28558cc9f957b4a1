// Microseconds per 128-frame stereo quantum of the render step with 4 looping voices (two at a
// rate that needs interpolation, one with an aux send) mixed through the 5 default buses, beside
// the real-time budget of one quantum at 48 kHz; and the same with the voices at rate 1, where
// samples are copied without interpolation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "framework/audio/engine/audio_engine.h"
#include "framework/audio/engine/render/render_state.h"

namespace {

using namespace vesk_audio;

constexpr double kBudgetSeconds = 128.0 / 48000.0;

void BM_RenderQuantum(benchmark::State& bench) {
  const bool resampled = bench.range(0) != 0;
  EngineConfig config;
  config.max_voices = 4;
  auto parts = engine_control_new(std::move(config), 48000.0).value();
  SampleData tone{{}, 48000, 2};
  for (int i = 0; i < 48000; ++i) {
    const float s = std::sin(static_cast<float>(i) * 0.0576f) * 0.2f;
    tone.samples.push_back(s);
    tone.samples.push_back(-s);
  }
  const SampleHandle handle = parts.engine.register_sample(std::move(tone));
  const std::uint8_t buses[] = {1, 2, 3, 4};
  for (int v = 0; v < 4; ++v) {
    PlayParams params;
    params.bus = BusId{buses[v]};
    params.looping = true;
    params.pitch = resampled && v % 2 == 0 ? 1.3f : 1.0f;
    if (v == 3) params.sends = {{0.3f, BusId{2}}};
    if (!parts.engine.play(params, VoiceSource::sample(handle.data))) bench.SkipWithError("play refused");
  }
  RenderState state(std::move(parts.render));
  std::vector<float> out(2 * kQuantumFrames);
  for (auto _ : bench) {
    state.render(out, 2);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // Both in seconds, so the report scales them alike (u = microseconds, m = milliseconds).
  bench.counters["per_quantum"] = benchmark::Counter(static_cast<double>(bench.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  bench.counters["budget"] = kBudgetSeconds;
}
BENCHMARK(BM_RenderQuantum)->Arg(0)->Arg(1)->ArgName("resampled");

}  // namespace
