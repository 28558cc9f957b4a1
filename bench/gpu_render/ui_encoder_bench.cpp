// finish_pass_order on one region of 10,000 mixed instances in plain batches, 500 of them opaque
// rectangles (depths, the opaque-first sort, occlusion culling, the batch rebuild), beside the
// floor: std::sort of 10,000 (u64 key, index) pairs. Both report time per pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "framework/gpu_render/ui_encoder.h"

namespace {

using namespace vesk_render;

// Builds one region list of mixed instances on first use, then measures how long the encoder takes
// to order it. Each iteration first puts the list back and empties the frame's output with the
// timer paused, so a pass never starts from the result of the one before. The sort beside it
// follows the same pattern, copying its unsorted pairs back outside the timed part.
constexpr std::size_t instance_count = 10'000;

const RegionList& mixed_region() {
  static const RegionList list = [] {
    UiEncoderSetup setup;
    setup.target_w = 1920;
    setup.target_h = 1080;
    setup.regions = {{0, 0, 1920, 1080}};
    UiEncoder encoder(setup);
    constexpr std::uint32_t kinds[] = {K_GLYPH, K_RECT, K_STROKE, K_GLYPH};
    for (std::size_t i = 0; i < instance_count; ++i) {
      const float x = static_cast<float>(i % 97) * 19.0f, y = static_cast<float>(i % 53) * 20.0f;
      UiInstance instance;
      // Multiples of 20 are opaque, which makes 500 of 10,000. They are larger too: i = 20 gives x
      // = 380 and y = 400, so the rectangle runs from (380, 400) to (580, 460).
      const bool opaque = i % 20 == 0;
      instance.kind[0] = opaque ? K_RECT : kinds[i % 4];
      instance.color = {0.2f, 0.4f, 0.6f, opaque ? 1.0f : 0.8f};
      instance.rect = {x, y, x + (opaque ? 200.0f : 40.0f), y + (opaque ? 60.0f : 16.0f)};
      encoder.emit_instance(instance, false, 0, std::nullopt);
    }
    return encoder.region_lists[0];
  }();
  return list;
}

void BM_UiFinishPassOrder(benchmark::State& state) {
  UiEncoderSetup setup;
  setup.target_w = 1920;
  setup.target_h = 1080;
  setup.regions = {{0, 0, 1920, 1080}};
  UiEncoder encoder(setup);
  for (auto _ : state) {
    state.PauseTiming();
    encoder.region_lists[0] = mixed_region();
    encoder.frame.instances.clear();
    encoder.frame.passes.back().batches.clear();
    state.ResumeTiming();
    encoder.finish_pass_order();
    benchmark::DoNotOptimize(encoder.frame.instances.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_UiFinishPassOrder)->Unit(benchmark::kMicrosecond);

void BM_SortKeyIndexPairs(benchmark::State& state) {
  // The fixed seed gives the same keys, and so the same sorting work, in every run.
  std::mt19937_64 random(7);
  std::vector<std::pair<std::uint64_t, std::uint32_t>> pairs(instance_count);
  for (std::uint32_t i = 0; i < pairs.size(); ++i) pairs[i] = {random(), i};
  std::vector<std::pair<std::uint64_t, std::uint32_t>> work;
  for (auto _ : state) {
    state.PauseTiming();
    // Without this copy every iteration after the first would sort pairs already in order.
    work = pairs;
    state.ResumeTiming();
    std::sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_SortKeyIndexPairs)->Unit(benchmark::kMicrosecond);

}  // namespace
