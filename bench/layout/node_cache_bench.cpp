/*
 * Times serving a laid-out tree from a LayoutCache against deep-copying the same tree, to show
 * what a cache hit costs beyond the copy. Both benchmarks build one element tree and replace the
 * Flex pass with `column`, which sends each child back through `layout_dispatch`. One untimed
 * layout comes before each loop: it fills the cache for the hit benchmark and yields the node to
 * copy for the baseline. Each result is then counted node by node, so both timed loops include the
 * same walk.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/common/program_heap.h"
#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;

// 1 root, 37 rows, 26 cells per row: 1,000 nodes.
constexpr int kRows = 37;
constexpr int kCells = 26;
constexpr int kNodes = 1 + kRows + kRows * kCells;

Element tree() {
  std::vector<Element> rows;
  for (int r = 0; r < kRows; ++r) {
    std::vector<Element> cells;
    for (int c = 0; c < kCells; ++c) {
      Element cell = Element::new_element(ElementKind{ElementKind::Box{}}, "cell-" + std::to_string(r) + "-" + std::to_string(c));
      cell.style.set_height(10.0f);
      cells.push_back(std::move(cell));
    }
    rows.push_back(Element::append_children(Element::new_element(ElementKind{ElementKind::Box{}}, "row"), std::move(cells)));
  }
  return Element::append_children(Element::new_element(ElementKind{ElementKind::Box{}}, "root"), std::move(rows));
}

// A column pass small enough not to matter: children one below the other through the driver.
LayoutNode column(const PassRequest& request) {
  LayoutNode node;
  node.kind = request.element.kind;
  node.key = request.element.name;
  node.style = request.element.style;
  node.constraint = request.received;
  node.origin_x = request.x;
  node.origin_y = request.y;
  node.x0 = request.x;
  node.y0 = request.y;
  float cursor = request.y;
  // `cursor` is an absolute coordinate, not an offset: each child starts where the previous one's
  // `y1` ended, so the children must be laid out in order.
  for (const Element& child : request.element.children) {
    LayoutNode laid = layout_dispatch(child, child.style, request.theme, request.cache, request.constraint, request.x, cursor);
    cursor = laid.y1;
    node.children.push_back(std::move(laid));
  }
  node.x1 = request.x + 100.0f;
  // A node without children, or whose children add no height, is 10 high. A row of 26 such cells
  // starting at y = 0 therefore ends at 260.
  node.y1 = cursor > request.y ? cursor : request.y + 10.0f;
  return node;
}

std::size_t count_nodes(const LayoutNode& node) {
  std::size_t count = 1;
  for (const LayoutNode& child : node.children) count += count_nodes(child);
  return count;
}

const LayoutConstraint kConstraint{0.0f, 100.0f, 0.0f, 100000.0f};

// Whether a copy faults a freed tree's pages in again depends on what else is allocated above the
// tree, not on the copy. Both benchmarks keep freed memory.
void BM_NodeCacheHit(benchmark::State& state) {
  bench_common::skip_unless_freed_memory_kept(state);
  // The override has to be in scope before the first layout and stay there through the loop, since
  // the cached tree must come from `column`.
  const ScopedLayoutPassOverride pass(LayoutPass::Flex, column);
  const Element root = tree();
  const ThemeHandle theme = std::make_shared<const theme::Theme>();
  LayoutCache cache;
  benchmark::DoNotOptimize(layout_dispatch(root, root.style, theme, cache, kConstraint, 0.0f, 0.0f));
  float x = 0.0f;
  for (auto _ : state) {
    // Position changes on each pass while the constraint stays the same. The first timed x is 1,
    // so it already differs from the x = 0 of the layout that filled the cache.
    x += 1.0f;
    LayoutNode hit = layout_dispatch(root, root.style, theme, cache, kConstraint, x, 0.0f);
    benchmark::DoNotOptimize(hit);
    if (count_nodes(hit) != kNodes) state.SkipWithError("the hit is not the whole subtree");
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_NodeCacheHit);

void BM_PlainDeepCopy(benchmark::State& state) {
  bench_common::skip_unless_freed_memory_kept(state);
  const ScopedLayoutPassOverride pass(LayoutPass::Flex, column);
  const Element root = tree();
  LayoutCache cache;
  const LayoutNode laid =
      layout_dispatch(root, root.style, std::make_shared<const theme::Theme>(), cache, kConstraint, 0.0f, 0.0f);
  for (auto _ : state) {
    // The baseline: the member-wise deep copy of the same tree, nothing looked up or moved.
    LayoutNode copy(laid);
    benchmark::DoNotOptimize(copy);
    if (count_nodes(copy) != kNodes) state.SkipWithError("the copy is not the whole subtree");
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_PlainDeepCopy);

}  // namespace
