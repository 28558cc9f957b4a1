// The three-box blur of a full 2560 x 1600 layer at a small, a medium and the largest drawn sigma,
// beside six memcpy sweeps of the same buffer: the floor six linear passes cannot go below. Bytes
// per second count six passes over the buffer for both sides, so the ratio is the blur's overhead.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "framework/ui/paint/blur.h"

namespace {

using namespace vesk_ui;

constexpr std::uint32_t kWidth = 2560;
constexpr std::uint32_t kHeight = 1600;
constexpr std::size_t kPixels = std::size_t{kWidth} * kHeight;
constexpr std::int64_t kSweepBytes = 6 * static_cast<std::int64_t>(kPixels * sizeof(BlurPixel));

std::vector<BlurPixel> layer() {
  std::vector<BlurPixel> buffer(kPixels);
  for (std::size_t i = 0; i < kPixels; ++i) {
    const float v = static_cast<float>(i % 251) / 251.0f;
    buffer[i] = {v, v * 0.5f, 1.0f - v, 1.0f};
  }
  return buffer;
}

void BM_BlurPremul(benchmark::State& state) {
  const float sigma = static_cast<float>(state.range(0));
  std::vector<BlurPixel> buffer = layer();
  for (auto _ : state) {
    blur_premul(buffer, kWidth, kHeight, sigma);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kSweepBytes);
}
BENCHMARK(BM_BlurPremul)->Arg(2)->Arg(20)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_SixMemcpySweeps(benchmark::State& state) {
  std::vector<BlurPixel> buffer = layer();
  std::vector<BlurPixel> other(kPixels);
  for (auto _ : state) {
    for (int pass = 0; pass < 3; ++pass) {
      std::memcpy(other.data(), buffer.data(), kPixels * sizeof(BlurPixel));
      std::memcpy(buffer.data(), other.data(), kPixels * sizeof(BlurPixel));
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kSweepBytes);
}
BENCHMARK(BM_SixMemcpySweeps)->Unit(benchmark::kMillisecond);

}  // namespace
