// run_animator over a laid-out tree of 5,001 nodes (a root, 100 groups of 49 leaves) in which every
// tenth node carries motion (a layout tween): at rest, and with 200 of those nodes fading toward a
// new opacity, beside the floor: a depth-first walk that reads property 90 of every node. Items per
// second give nodes per second; allocs_per_frame counts heap allocations per frame.
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "framework/testing/alloc/count_allocations.h"
#include "framework/ui/layout/layout_node.h"
#include "framework/ui/motion/layout_animator.h"

namespace {

using namespace vesk_ui;

constexpr int kGroups = 100;
constexpr int kLeaves = 49;
constexpr std::int64_t kNodes = 1 + kGroups * (1 + kLeaves);

LayoutNode laid(std::string key, float y, Style style) {
  LayoutNode node;
  node.key = make_shared_text(std::move(key));
  node.style = std::move(style);
  node.x0 = 0.0f;
  node.y0 = y;
  node.x1 = 100.0f;
  node.y1 = y + 10.0f;
  return node;
}

// Every tenth node carries a layout tween long enough never to finish while measured; the first
// `fading` of them rest at opacity 0.5 instead of 1, so that after a frame at 1 their channels run.
std::vector<LayoutNode> tree(int fading) {
  ElementMotion motion;
  motion.layout = MotionSpec{StateMotion{MotionDuration{MotionDuration::Ms{10'000'000}},
                                         EasingValue{EasingValue::Token{EasingToken::Standard}}}};
  Style moving;
  put_entry<90>(moving, ElementMotionBox(std::make_unique<ElementMotion>(motion)));
  Style faded = moving;
  faded.set_prop_64(0.5f);
  const Style plain;
  int index = 0;
  int faded_count = 0;
  auto style_for = [&]() -> const Style& {
    if (index++ % 10 != 0) return plain;
    return faded_count++ < fading ? faded : moving;
  };
  LayoutNode root = laid("root", 0.0f, style_for());
  for (int g = 0; g < kGroups; ++g) {
    LayoutNode group = laid("g" + std::to_string(g), 0.0f, style_for());
    for (int l = 0; l < kLeaves; ++l) {
      group.children.push_back(laid("g" + std::to_string(g) + "." + std::to_string(l), static_cast<float>(l), style_for()));
    }
    root.children.push_back(std::move(group));
  }
  return std::vector{std::move(root)};
}

void report(benchmark::State& state, const vesk_testing::AllocationCounts& counts) {
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(counts.allocations), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * kNodes);
}

void BM_AnimatorAtRest(benchmark::State& state) {
  LayoutAnimator animator;
  std::vector<LayoutNode> roots = tree(0);
  run_animator(animator, roots, 0.0f);  // every state made; nothing runs
  vesk_testing::AllocationCounts counts;
  {
    vesk_testing::CountAllocations counting;
    for (auto _ : state) run_animator(animator, roots, 1.0f / 60.0f);
    counts = counting.counts();
  }
  report(state, counts);
}

void BM_AnimatorWith200ChannelsRunning(benchmark::State& state) {
  LayoutAnimator animator;
  std::vector<LayoutNode> start = tree(0);
  run_animator(animator, start, 0.0f);
  const std::vector<LayoutNode> laid_out = tree(200);
  vesk_testing::AllocationCounts counts;
  for (auto _ : state) {
    // Each frame animates a fresh layout, as the host hands over; the copy is neither timed nor
    // counted.
    state.PauseTiming();
    std::vector<LayoutNode> roots = laid_out;
    state.ResumeTiming();
    {
      vesk_testing::CountAllocations counting;
      run_animator(animator, roots, 1.0f / 60.0f);
      counts.allocations += counting.counts().allocations;
    }
    state.PauseTiming();
    roots.clear();
    state.ResumeTiming();
  }
  report(state, counts);
}

std::uintptr_t read_motion(const LayoutNode& node) {
  std::uintptr_t sum = reinterpret_cast<std::uintptr_t>(node.style.motion().get());
  for (const LayoutNode& child : node.children) sum += read_motion(child);
  return sum;
}

void BM_FloorWalkReadingMotion(benchmark::State& state) {
  const std::vector<LayoutNode> roots = tree(0);
  vesk_testing::AllocationCounts counts;
  {
    vesk_testing::CountAllocations counting;
    for (auto _ : state) benchmark::DoNotOptimize(read_motion(roots[0]));
    counts = counting.counts();
  }
  report(state, counts);
}

BENCHMARK(BM_AnimatorAtRest);
BENCHMARK(BM_AnimatorWith200ChannelsRunning);
BENCHMARK(BM_FloorWalkReadingMotion);

}  // namespace
