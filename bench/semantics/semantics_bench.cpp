/*
 * Times building a semantics tree from a layout grid, beside a walk of the same grid that copies
 * one key string per node into a vector. Both build the layout before timing and count 4,999 items
 * per iteration, so their item rates compare directly.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/common/grid_layout_tree.h"
#include "framework/ui/semantics/semantics_build.h"

namespace {

using namespace vesk_ui;

// 1 root, 49 rows, 101 cells per row: 5,000 nodes.
constexpr int kRows = 49;
constexpr int kCells = 101;
constexpr int kNodes = 1 + kRows + kRows * kCells;

LayoutNode tree() { return bench_trees::grid_tree(kRows, kCells); }

void copy_keys(const LayoutNode& node, std::vector<std::string>& out) {
  for (const LayoutNode& child : node.children) copy_keys(child, out);
  out.emplace_back(text_of(node.key));
}

void BM_SemanticsBuild(benchmark::State& state) {
  const LayoutNode root = tree();
  for (auto _ : state) {
    // A new build each iteration keeps nodes from piling up across iterations; its construction
    // and destruction are therefore part of the time.
    SemanticsBuild build;
    benchmark::DoNotOptimize(build_semantics_node(build, root, std::nullopt, vesk_math::Affine2d::identity()));
    benchmark::DoNotOptimize(build.nodes.data());
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_SemanticsBuild);

void BM_KeyCopyWalk(benchmark::State& state) {
  const LayoutNode root = tree();
  for (auto _ : state) {
    std::vector<std::string> keys;
    copy_keys(root, keys);
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_KeyCopyWalk);

}  // namespace
