// Segmenter cost per second of audio, in capture blocks of 320 samples. The "x_realtime" counter
// is seconds of audio analysed per second of CPU time. The bare RMS pass beside it is the floor:
// the one pass over the samples that any level-based detector has to make.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "core/segment/segmenter.h"

namespace {

// Reads a whole file as little-endian 16-bit samples. An odd last byte is dropped, and a file that
// cannot be opened gives an empty vector, not an error.
std::vector<std::int16_t> fixture(const char* name) {
  std::ifstream in(std::string(MURMEL_SOURCE_DIR) + "/testdata/speech/" + name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> out(bytes.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Going through unsigned char keeps a low byte of 0x80 or more from spreading its sign into
    // the high byte. Bytes 34 FF become 0xFF34, which is -204.
    out[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                                                  (static_cast<unsigned char>(bytes[2 * i + 1]) << 8)));
  }
  return out;
}

// Indexed by the benchmark argument, so the DenseRange bounds below must follow the length of this
// list.
const char* const NAMES[] = {"long-60s-en-us.s16le", "pause-en-gb.s16le", "meeting-cmn.s16le"};

// At 16,000 samples per second, 32,000 samples are 2 s of audio; 100 iterations in 0.5 s of CPU
// time then give 400.
void set_counters(benchmark::State& state, std::size_t samples) {
  const double audio_seconds = static_cast<double>(samples) / 16000.0;
  state.counters["x_realtime"] =
      benchmark::Counter(audio_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(samples) * 2);
}

void BM_Segmenter(benchmark::State& state) {
  const auto samples = fixture(NAMES[state.range(0)]);
  state.SetLabel(NAMES[state.range(0)]);
  std::size_t cuts = 0;
  for (auto _ : state) {
    // A new segmenter for each pass, so no state carries over from the previous one; building it
    // is part of the time.
    murmel::Segmenter seg({});
    for (std::size_t i = 0; i + 320 <= samples.size(); i += 320) {
      cuts += seg.push(std::span(samples).subspan(i, 320)).size();
    }
    benchmark::DoNotOptimize(seg.finish());
  }
  benchmark::DoNotOptimize(cuts);
  // Only whole blocks are pushed, so the count is rounded down to match: 1,000 samples make 3
  // blocks, or 960.
  set_counters(state, samples.size() / 320 * 320);
}
BENCHMARK(BM_Segmenter)->DenseRange(0, 2);

void BM_FrameRmsOnly(benchmark::State& state) {
  const auto samples = fixture(NAMES[state.range(0)]);
  state.SetLabel(NAMES[state.range(0)]);
  for (auto _ : state) {
    float total = 0.0f;
    for (std::size_t i = 0; i + 320 <= samples.size(); i += 320) {
      std::int64_t sum = 0;
      // A full-scale block sums to 320 * 32768 * 32768, about 3.4e11, far beyond 32 bits.
      for (std::size_t k = 0; k < 320; ++k) sum += std::int64_t{samples[i + k]} * samples[i + k];
      total += static_cast<float>(std::sqrt(static_cast<double>(sum) / 320.0));
    }
    benchmark::DoNotOptimize(total);
  }
  set_counters(state, samples.size() / 320 * 320);
}
BENCHMARK(BM_FrameRmsOnly)->DenseRange(0, 2);

}  // namespace
