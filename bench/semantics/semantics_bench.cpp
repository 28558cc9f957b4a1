#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "framework/ui/semantics/semantics_build.h"

namespace {

using namespace vesk_ui;

// 1 root, 49 rows, 101 cells per row: 5,000 nodes.
constexpr int kRows = 49;
constexpr int kCells = 101;
constexpr int kNodes = 1 + kRows + kRows * kCells;

LayoutNode box(std::string key, float x0, float y0, float x1, float y1) {
  LayoutNode node;
  node.key = make_shared_text(std::move(key));
  node.x0 = x0;
  node.y0 = y0;
  node.x1 = x1;
  node.y1 = y1;
  return node;
}

LayoutNode tree() {
  LayoutNode root = box("root", 0, 0, 1010, 490);
  for (int r = 0; r < kRows; ++r) {
    LayoutNode row = box("row-" + std::to_string(r), 0, r * 10.0f, 1010, r * 10.0f + 10);
    for (int c = 0; c < kCells; ++c) {
      row.children.push_back(box("cell-" + std::to_string(r) + "-" + std::to_string(c), c * 10.0f, r * 10.0f,
                                 c * 10.0f + 10, r * 10.0f + 10));
    }
    root.children.push_back(std::move(row));
  }
  return root;
}

void copy_keys(const LayoutNode& node, std::vector<std::string>& out) {
  for (const LayoutNode& child : node.children) copy_keys(child, out);
  out.emplace_back(text_of(node.key));
}

void BM_SemanticsBuild(benchmark::State& state) {
  const LayoutNode root = tree();
  for (auto _ : state) {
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
