// Microseconds per 128-frame stereo quantum of the render step with 4 looping voices (two at a
// rate that needs interpolation, one with an aux send) mixed through the 5 default buses, beside
// the real-time budget of one quantum at 48 kHz; and the same with the voices at rate 1, where
// samples are copied without interpolation; and the resampled case again with an effect on
// every default bus.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "framework/audio/engine/audio_engine.h"
#include "framework/audio/engine/effect/bus_effect.h"
#include "framework/audio/engine/render/render_state.h"

namespace {

using namespace vesk_audio;

constexpr double kBudgetSeconds = 128.0 / 48000.0;

EngineControlParts four_voices(benchmark::State& bench, bool resampled) {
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
  return parts;
}

void run_quanta(benchmark::State& bench, RenderState& state) {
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

void BM_RenderQuantum(benchmark::State& bench) {
  auto parts = four_voices(bench, bench.range(0) != 0);
  RenderState state(std::move(parts.render));
  run_quanta(bench, state);
}
BENCHMARK(BM_RenderQuantum)->Arg(0)->Arg(1)->ArgName("resampled");

// The master gets the compressor, and the four other default buses an equalizer, a reverb, a
// filter and a delay.
void BM_RenderQuantumWithEffects(benchmark::State& bench) {
  auto parts = four_voices(bench, true);
  constexpr float kRate = 48000.0f;
  std::vector<std::unique_ptr<BusEffect>> effects;
  effects.push_back(make_compressor(kRate));
  effects.push_back(make_equalizer(kRate));
  effects.push_back(make_reverb(kRate));
  effects.push_back(make_filter(kRate, 0, 4000.0f));
  effects.push_back(make_delay(kRate));
  for (std::uint8_t bus = 0; bus < effects.size(); ++bus) {
    auto chain = std::make_unique<EffectChain>();
    chain->effects.push_back(std::move(effects[bus]));
    if (!parts.engine.push_command(command::SetBusEffects{std::move(chain), bus})) bench.SkipWithError("refused");
  }
  RenderState state(std::move(parts.render));
  run_quanta(bench, state);
}
BENCHMARK(BM_RenderQuantumWithEffects);

}  // namespace
