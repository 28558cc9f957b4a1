// The partitioned convolver's cost per 128-frame block beside direct convolution of the same
// impulse response, for responses of 128 to 4096 taps, same run.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "framework/audio/dsp/convolver/convolver.h"

namespace {

using namespace vesk_audio;

std::vector<float> noise(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
  std::vector<float> out(n);
  for (float& s : out) s = sample(gen);
  return out;
}

void BM_PartitionedConvolver(benchmark::State& bench) {
  const auto impulse = noise(static_cast<std::size_t>(bench.range(0)), 1);
  ChannelConvolver convolver(impulse);
  const auto input = noise(kQuantumFrames, 2);
  std::array<float, kQuantumFrames> block{};
  std::copy(input.begin(), input.end(), block.begin());
  std::array<float, kQuantumFrames> wet{};
  for (auto _ : bench) {
    convolver.process(block, wet);
    benchmark::DoNotOptimize(wet.data());
  }
}
BENCHMARK(BM_PartitionedConvolver)->RangeMultiplier(4)->Range(128, 4096)->ArgName("taps");

// The same filter sample by sample over a history as long as the response.
void BM_DirectConvolution(benchmark::State& bench) {
  const auto impulse = noise(static_cast<std::size_t>(bench.range(0)), 1);
  const auto input = noise(kQuantumFrames, 2);
  std::vector<float> history(impulse.size() + kQuantumFrames, 0.0f);
  std::array<float, kQuantumFrames> wet{};
  for (auto _ : bench) {
    std::copy(history.end() - static_cast<std::ptrdiff_t>(impulse.size()), history.end(), history.begin());
    std::copy(input.begin(), input.end(), history.end() - kQuantumFrames);
    const std::size_t base = impulse.size();
    for (std::size_t i = 0; i < kQuantumFrames; ++i) {
      float acc = 0.0f;
      for (std::size_t k = 0; k < impulse.size(); ++k) acc += impulse[k] * history[base + i - k];
      wet[i] = acc;
    }
    benchmark::DoNotOptimize(wet.data());
  }
}
BENCHMARK(BM_DirectConvolution)->RangeMultiplier(4)->Range(128, 4096)->ArgName("taps");

}  // namespace
