#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "bench/common/grid_layout_tree.h"
#include "framework/ui/layout/hit_test.h"

namespace {

using namespace vesk_ui;

// 1 root, 100 rows, 99 cells per row: 10,000 nodes. Every row overlaps the point's column but no
// cell is a target, so both walks visit the whole tree.
constexpr int kRows = 100;
constexpr int kCells = 99;

LayoutNode tree() { return bench_trees::grid_tree(kRows, kCells); }

// The reference: every node visited topmost first, counting the rectangles that hold the point;
// no styles, transforms or ordering.
int rectangle_walk(const LayoutNode& node, float x, float y) {
  int inside = node.x0 <= x && x < node.x1 && node.y0 <= y && y < node.y1 ? 1 : 0;
  for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) inside += rectangle_walk(*it, x, y);
  return inside;
}

void BM_HitTestLayoutTree(benchmark::State& state) {
  const LayoutNode root = tree();
  for (auto _ : state) {
    benchmark::DoNotOptimize(hit_test_layout_tree(root, false, false, 505.0f, 505.0f));
  }
  state.SetItemsProcessed(state.iterations() * (1 + kRows + kRows * kCells));
}
BENCHMARK(BM_HitTestLayoutTree);

void BM_PlainRectangleWalk(benchmark::State& state) {
  const LayoutNode root = tree();
  for (auto _ : state) {
    benchmark::DoNotOptimize(rectangle_walk(root, 505.0f, 505.0f));
  }
  state.SetItemsProcessed(state.iterations() * (1 + kRows + kRows * kCells));
}
BENCHMARK(BM_PlainRectangleWalk);

}  // namespace
