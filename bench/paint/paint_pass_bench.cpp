// Painting a 4,000-node surface into its op list beside cloning that list (the copy floor), same
// run; a frame has 16.67 ms for this and everything else. The host's own path drains the iterator
// into one list per frame, which moves every op once more. Items per second count nodes.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/paint/collect_paint_ops.h"
#include "framework/paint/paint_pass.h"
#include "framework/ui/layout/tests/tree_fixture_nodes.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

constexpr int kRows = 400;
constexpr int kCellsPerRow = 9;  // a row and its cells: 4,000 nodes with the root

LayoutNode surface() {
  std::vector<LayoutNode> rows;
  for (int r = 0; r < kRows; ++r) {
    const float y = static_cast<float>(r) * 20.0f;
    std::vector<LayoutNode> cells;
    for (int c = 0; c < kCellsPerRow; ++c) {
      const float x = static_cast<float>(c) * 80.0f;
      cells.push_back(laid_node(box_kind(), "cell", x, y, x + 76.0f, y + 18.0f, {},
                                {style_entry<11>(ColorValue::fixed({0.1f, 0.2f, 0.3f, 1.0f})),
                                 style_entry<17>(ColorValue::fixed({0.5f, 0.5f, 0.5f, 1.0f})), style_entry<19>(4.0f),
                                 style_entry<55>(c % 3 == 0)}));
    }
    rows.push_back(laid_node(box_kind(), "row", 0, y, 720, y + 20.0f, std::move(cells),
                             {style_entry<11>(ColorValue::fixed({0.05f, 0.05f, 0.1f, 1.0f}))}));
  }
  return laid_node(box_kind(), "root", 0, 0, 720, kRows * 20.0f, std::move(rows));
}

void BM_PaintSurface(benchmark::State& state) {
  const LayoutNode root = surface();
  for (auto _ : state) benchmark::DoNotOptimize(vesk_paint::paint_root(root));
  state.SetItemsProcessed(state.iterations() * (kRows * (kCellsPerRow + 1) + 1));
}
BENCHMARK(BM_PaintSurface)->Unit(benchmark::kMicrosecond);

void BM_CollectSurfaceOps(benchmark::State& state) {
  const std::vector<LayoutNode> roots{surface()};
  for (auto _ : state) benchmark::DoNotOptimize(vesk_paint::collect_paint_ops(vesk_paint::PaintOpIter(roots)));
  state.SetItemsProcessed(state.iterations() * (kRows * (kCellsPerRow + 1) + 1));
}
BENCHMARK(BM_CollectSurfaceOps)->Unit(benchmark::kMicrosecond);

void BM_CloneSurfaceOps(benchmark::State& state) {
  const std::vector<PaintOp> ops = vesk_paint::paint_root(surface());
  for (auto _ : state) {
    std::vector<PaintOp> copy;
    copy.reserve(ops.size());
    for (const PaintOp& op : ops) copy.push_back(op.clone());
    benchmark::DoNotOptimize(copy);
  }
  state.SetItemsProcessed(state.iterations() * (kRows * (kCellsPerRow + 1) + 1));
}
BENCHMARK(BM_CloneSurfaceOps)->Unit(benchmark::kMicrosecond);

}  // namespace
