// One second of mono audio per iteration through the capture pump and its converter (device
// buffers of 10 ms delivered by the in-process host, drained after each), beside libsoxr and
// libspeexdsp converting the same second in the same 10 ms pieces. "x_realtime" is seconds of
// audio per second of wall time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <soxr.h>
#include <speex/speex_resampler.h>
#include <vector>

#include "framework/audio/capture/pipeline/device_capture_backend.h"
#include "framework/audio/device/in_process_host.h"

namespace {

using namespace vesk_audio;

// Both tones, 220 Hz and 3100 Hz, lie below 8 kHz, half the 16 kHz output rate, so conversion
// keeps them. The amplitudes sum to at most 0.4, well inside full scale.
std::vector<float> second_of_speechlike(std::uint32_t rate) {
  std::vector<float> out(rate);
  for (std::uint32_t i = 0; i < rate; ++i) {
    const double t = static_cast<double>(i) / rate;
    out[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 220 * t) + 0.1 * std::sin(2 * M_PI * 3100 * t));
  }
  return out;
}

// Each iteration converts one second of audio, so iterations per second is the realtime factor:
// 200 iterations in 0.5 s gives 400.
void report(benchmark::State& bench) {
  bench.counters["x_realtime"] = benchmark::Counter(static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
}

void BM_Pump(benchmark::State& bench) {
  const auto rate = static_cast<std::uint32_t>(bench.range(0));
  auto host = std::make_shared<InProcessHost>();
  auto mic = host->add_device({"mic", "Mic", true, InputConfig{rate, 1, SampleFormat::F32, std::nullopt}});
  // The config below names no device, so the host is given its default before prepare.
  host->set_default("mic");
  DeviceCaptureBackend backend(host);
  CaptureConfig config;
  config.sample_rate = 16000;
  if (!backend.capture_prepare(config)) {
    bench.SkipWithError("prepare failed");
    return;
  }
  (void)backend.capture_start();
  const auto signal = second_of_speechlike(rate);
  // The rate must be a multiple of 100: 44100 gives 441 samples and exactly 100 pieces. With a
  // remainder, the last slice below would run past the signal's end.
  const std::size_t piece = rate / 100;
  std::uint64_t delivered = 0;
  for (auto _ : bench) {
    for (std::size_t at = 0; at < signal.size(); at += piece) {
      // The vector built for each piece falls inside the timed loop, so its allocation and copy
      // count towards this row; the direct rows pass pointers into the signal instead.
      mic->deliver(std::vector<float>(signal.begin() + static_cast<std::ptrdiff_t>(at),
                                      signal.begin() + static_cast<std::ptrdiff_t>(at + piece)));
      // Emptied after every buffer, so output doesn't pile up from one piece to the next. Chunks
      // that aren't a Block are taken out too, but add nothing to the count.
      while (auto chunk = backend.capture_next_chunk()) {
        if (auto* block = std::get_if<Block>(&*chunk)) delivered += block->samples.size();
      }
    }
  }
  benchmark::DoNotOptimize(delivered);
  report(bench);
}

void BM_Speex(benchmark::State& bench) {
  const auto rate = static_cast<std::uint32_t>(bench.range(0));
  int err = 0;
  std::unique_ptr<SpeexResamplerState, void (*)(SpeexResamplerState*)> state(
      speex_resampler_init(1, rate, 16000, 5, &err), speex_resampler_destroy);
  const auto signal = second_of_speechlike(rate);
  // A 10 ms piece comes to about 160 samples at 16 kHz, so 400 leaves room when a call returns
  // more than the average.
  std::vector<float> out(400);
  const std::size_t piece = rate / 100;
  for (auto _ : bench) {
    for (std::size_t at = 0; at < signal.size(); at += piece) {
      // Speex overwrites both lengths with what it consumed and produced, so they are set afresh
      // for each call.
      spx_uint32_t in_len = static_cast<spx_uint32_t>(piece);
      spx_uint32_t out_len = static_cast<spx_uint32_t>(out.size());
      speex_resampler_process_float(state.get(), 0, signal.data() + at, &in_len, out.data(), &out_len);
      benchmark::DoNotOptimize(out.data());
    }
  }
  report(bench);
}

void BM_Soxr(benchmark::State& bench) {
  const auto rate = static_cast<std::uint32_t>(bench.range(0));
  soxr_error_t error = nullptr;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  // soxr_t is itself a pointer type, so unique_ptr is given the type it points to.
  std::unique_ptr<std::remove_pointer_t<soxr_t>, void (*)(soxr_t)> soxr(
      soxr_create(rate, 16000, 1, &error, &io, &quality, nullptr), soxr_delete);
  const auto signal = second_of_speechlike(rate);
  std::vector<float> out(400);
  const std::size_t piece = rate / 100;
  for (auto _ : bench) {
    for (std::size_t at = 0; at < signal.size(); at += piece) {
      std::size_t done_in = 0;
      std::size_t done_out = 0;
      soxr_process(soxr.get(), signal.data() + at, piece, &done_in, out.data(), out.size(), &done_out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  report(bench);
}

// Each Arg reaches the benchmark as range(0), the input rate. 48000 and 96000 reduce to 16000 by
// whole factors, 3 and 6, while 44100 needs the ratio 441:160. UseRealTime bases the rate counter
// on wall time.
BENCHMARK(BM_Pump)->Name("pump_with_speex")->Arg(44100)->Arg(48000)->Arg(96000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Speex)->Name("libspeexdsp_direct")->Arg(44100)->Arg(48000)->Arg(96000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Soxr)->Name("libsoxr_direct")->Arg(44100)->Arg(48000)->Arg(96000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
