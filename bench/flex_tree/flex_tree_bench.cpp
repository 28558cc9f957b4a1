#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/program_heap.h"
#include "framework/ui/layout/incremental_build.h"

namespace {

using namespace vesk_ui;
using Clock = std::chrono::steady_clock;

constexpr int kLeavesPerRow = 9;

// `KeptLeaf` changes the leaf in the tree the surface keeps, lent out and given back, as a caller
// that keeps its tree between frames edits it in place; the others lay out a tree built anew.
enum class Frame { Fresh, OneLeaf, Unchanged, KeptLeaf };

// A column of rows of 9 boxes, each 20 wide (the changed one `leaf_width`) and 16 high: 1 + rows x 10
// nodes. The leaf that changes sits in the middle row.
Element flex_tree(int rows, float leaf_width) {
  std::vector<Element> row_elements;
  row_elements.reserve(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    std::vector<Element> cells;
    cells.reserve(kLeavesPerRow);
    for (int cell = 0; cell < kLeavesPerRow; ++cell) {
      Element box = Element::with_name("cell-" + std::to_string(row) + "-" + std::to_string(cell));
      box.style.set_width(row == rows / 2 && cell == 4 ? leaf_width : 20.0F);
      box.style.set_min_height(16.0F);
      cells.push_back(std::move(box));
    }
    row_elements.push_back(Element::set_name(row_with_children(std::move(cells)), "row-" + std::to_string(row)));
  }
  return Element::set_name(element_with_children(std::move(row_elements)), "root");
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// Each iteration times the frame under test and then, as the reference, a fresh layout of the same
// tree with a new state, so load on the machine reaches both alike.
void run(benchmark::State& state, int rows, Frame frame) {
  // Whether a build faults its memory in anew depends on how the last few allocations happen to
  // sit, not on the layout (a change that lowers the peak can make every build do so). As in the
  // node-cache benchmark, and as in the program, freed memory is kept.
  bench_common::skip_unless_freed_memory_kept(state);
  const LayoutConstraint constraint{1280.0F, 1280.0F, 0.0F, 1'000'000.0F};
  SurfaceLayoutState surface;
  std::uint64_t generation = 1;
  build_surface_layout(surface, flex_tree(rows, 20.0F), constraint, generation);
  bool widened = false;
  std::vector<double> ratios;
  std::uint32_t nodes = 0;
  std::uint32_t relaid = 0;
  double total = 0.0;
  for (auto _ : state) {
    if (frame == Frame::OneLeaf || frame == Frame::KeptLeaf) widened = !widened;
    const float leaf_width = widened ? 40.0F : 20.0F;
    std::optional<Element> root;
    if (frame != Frame::KeptLeaf) root.emplace(flex_tree(rows, leaf_width));
    double ours = 0.0;
    {
      // Made inside the timed part and gone after it, as the frame's own results are.
      std::optional<SurfaceLayoutState> fresh;
      const Clock::time_point start = Clock::now();
      if (frame == Frame::KeptLeaf) {
        root = lend_kept_root(surface);
        if (!root) {
          state.SkipWithError("the surface kept no root to lend");
          break;
        }
        root->children[static_cast<std::size_t>(rows / 2)].children[4].style.set_width(leaf_width);
      }
      SurfaceLayout layout = frame == Frame::Fresh
                                 ? build_surface_layout(fresh.emplace(), std::move(*root), constraint, 1)
                                 : build_surface_layout(surface, std::move(*root), constraint, ++generation);
      ours = seconds_since(start);
      nodes = layout.stats->nodes;
      relaid = layout.stats->relaid;
      // The changed leaf's right-hand neighbour moves with its width.
      const LayoutNode& next = layout.roots.front().children[static_cast<std::size_t>(rows / 2)].children[5];
      if (next.x0 != 4 * 20.0F + leaf_width) state.SkipWithError("the changed leaf was not laid out");
      benchmark::DoNotOptimize(layout);
    }
    // Each build lays out a tree made just before it, as a frame lays out the tree it just built:
    // a copy made for the reference in between would leave ours the older of the two.
    Element reference_root = flex_tree(rows, leaf_width);
    const Clock::time_point start = Clock::now();
    SurfaceLayoutState reference_state;
    SurfaceLayout reference = build_surface_layout(reference_state, std::move(reference_root), constraint, 1);
    const double fresh_seconds = seconds_since(start);
    benchmark::DoNotOptimize(reference);
    state.SetIterationTime(ours);
    total += ours;
    ratios.push_back(ours / fresh_seconds);
  }
  state.counters["nodes"] = nodes;
  state.counters["relaid"] = relaid;
  state.counters["ms_per_1000_nodes"] =
      total * 1000.0 / static_cast<double>(state.iterations()) / (std::max(nodes, 1u) / 1000.0);
  state.counters["ours_over_fresh"] = median(std::move(ratios));
}

void BM_FlexTree1k(benchmark::State& state) { run(state, 100, static_cast<Frame>(state.range(0))); }
void BM_FlexTree10k(benchmark::State& state) { run(state, 1000, static_cast<Frame>(state.range(0))); }
// 0 fresh, 1 one leaf's width changed, 2 unchanged, 3 one leaf's width changed in the kept tree.
BENCHMARK(BM_FlexTree1k)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlexTree10k)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
