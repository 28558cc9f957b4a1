/*
 * Times rebuilding a surface's layout when the previous frame's state is kept, for an unchanged
 * tree, a single colour change and a change of width. `run` does one untimed build to fill the
 * SurfaceLayoutState, then passes that same state to each later build with a new generation
 * number. The element tree is made anew per frame with the clock paused, so the time and the
 * allocation count cover the build alone.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "framework/testing/alloc/count_allocations.h"
#include "framework/ui/layout/incremental_build.h"

namespace {

using namespace vesk_ui;

constexpr double kFrameBudgetSeconds = 1.0 / 60.0;

enum class Frame { Unchanged, ColourChange, Resized };

// A spine of nested columns `depth` deep, each level carrying `leaves` texts; the first text's
// colour alternates with `flip` so the colour-change frame restyles one node and its ancestors.
Element spine(int level, int depth, int leaves, bool flip) {
  std::vector<Element> children;
  children.reserve(static_cast<std::size_t>(leaves) + 1);
  for (int i = 0; i < leaves; ++i) {
    Element text = Element::text_named("t" + std::to_string(level) + "-" + std::to_string(i),
                                       "Item " + std::to_string(i % 10));
    // The coloured text sits in the deepest column, so the change has the whole spine above it: 30
    // columns in the large surface. Both values of `flip` set a background and differ just in red,
    // so the element's shape stays the same.
    if (level == depth - 1 && i == 0) text = Element::background_rgba(std::move(text), flip ? 1.0f : 0.0f, 0, 0, 1);
    children.push_back(std::move(text));
  }
  if (level + 1 < depth) children.push_back(spine(level + 1, depth, leaves, flip));
  Element column = Element::new_element(
      ElementKind{ElementKind::Flex{Axis::Vertical, Justify::Start, AlignItems::Stretch}}, "c" + std::to_string(level));
  return Element::append_children(std::move(column), std::move(children));
}

void run(benchmark::State& state, int depth, int leaves, Frame frame) {
  SurfaceLayoutState surface;
  std::uint64_t generation = 1;
  const LayoutConstraint narrow{800, 800, 600, 600};
  const LayoutConstraint wide{900, 900, 600, 600};
  // This first build uses `flip` false and the narrow constraint. The loop toggles before
  // building, so its first frame already differs from this one when a change is asked for.
  build_surface_layout(surface, spine(0, depth, leaves, false), narrow, generation);
  bool flip = false;
  bool widened = false;
  std::uint64_t allocations = 0;
  std::uint32_t nodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (frame == Frame::ColourChange) flip = !flip;
    if (frame == Frame::Resized) widened = !widened;
    Element root = spine(0, depth, leaves, flip);
    state.ResumeTiming();
    // Counting starts after the tree is built and is read right after the build returns, which
    // keeps the allocations of `spine` out of the figure.
    vesk_testing::CountAllocations counting;
    SurfaceLayout layout = build_surface_layout(surface, std::move(root), widened ? wide : narrow, ++generation);
    allocations += counting.counts().allocations;
    nodes = layout.stats->nodes;
    benchmark::DoNotOptimize(layout);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * nodes);
  state.counters["nodes"] = nodes;
  // Total allocations are divided by iterations, then by nodes; `max` keeps a node count of zero
  // from becoming the divisor.
  state.counters["allocs_per_node"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations()) / std::max(nodes, 1u);
  state.counters["builds_per_frame_budget"] =
      benchmark::Counter(kFrameBudgetSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

// Each level has one column and its texts, so the small tree holds 5 × (1 + 9) = 50 elements and
// the large one 30 × (1 + 132) = 3,990.
void BM_SmallSurface(benchmark::State& state) { run(state, 5, 9, static_cast<Frame>(state.range(0))); }
void BM_LargeSurface(benchmark::State& state) { run(state, 30, 132, static_cast<Frame>(state.range(0))); }
// 0 unchanged, 1 one colour change, 2 resized.
BENCHMARK(BM_SmallSurface)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargeSurface)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
