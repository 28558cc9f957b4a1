#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/tests/sized_leaf.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;

constexpr int kItems = 1000;
constexpr double kFrameBudgetSeconds = 1.0 / 60.0;

// Leaves take the width of their cell and a fixed natural height, so the grid's own work is what
// is measured.
LayoutNode sized_leaf(const PassRequest& request) { return testing::sized_leaf_node(request, 0.0f, 18.0f); }

// AutoFill columns of at least 40 points in a 1,000-point grid: 24 columns, 42 rows; every tenth
// item spans two columns, so the cursor skips cells and the sizing spreads wide contributions.
Element grid() {
  GridTemplate grid;
  grid.columns.value = GridColumns::AutoFill{40.0f, 0};
  grid.column_gap = 2.0f;
  grid.row_gap = 2.0f;
  std::vector<Element> items;
  items.reserve(kItems);
  for (int i = 0; i < kItems; ++i) {
    Element item = Element::new_element(ElementKind{ElementKind::Spacer{}}, "item-" + std::to_string(i));
    if (i % 10 == 0) item.style.set_grid_placement(GridPlacement{std::nullopt, 0, 2, 0, 1});
    items.push_back(std::move(item));
  }
  Element element = Element::new_element(ElementKind{ElementKind::Grid{}}, "grid");
  element.style.set_grid_template(Boxed<GridTemplate>(std::move(grid)));
  return Element::append_children(std::move(element), std::move(items));
}

// Lays `root` out with fresh caches each iteration, against the frame budget.
void lay_out_fresh(benchmark::State& state, const Element& root) {
  const ScopedLayoutPassOverride leaf(LayoutPass::Leaf, sized_leaf);
  const ThemeHandle theme = std::make_shared<const theme::Theme>();
  const LayoutConstraint constraint{0.0f, 1000.0f, 0.0f, 100000.0f};
  for (auto _ : state) {
    LayoutCache cache;
    LayoutNode node = layout_dispatch(root, root.style, theme, cache, constraint, 0.0f, 0.0f);
    benchmark::DoNotOptimize(node);
    if (node.children.size() != kItems) state.SkipWithError("not every item was laid out");
  }
  state.SetItemsProcessed(state.iterations() * kItems);
  // How many such layouts fit in one 16.67 ms frame (the "/s" of the rate reads per budget).
  state.counters["layouts_per_frame_budget"] =
      benchmark::Counter(kFrameBudgetSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_GridThousandItemsFreshCache(benchmark::State& state) { lay_out_fresh(state, grid()); }
BENCHMARK(BM_GridThousandItemsFreshCache)->Unit(benchmark::kMillisecond);

// The same thousand items in a wrapping row of the same width and gaps: 40 points wide, every tenth
// as wide as two columns and their gap, so lines break where the grid's rows do.
Element wrap_row() {
  std::vector<Element> items;
  items.reserve(kItems);
  for (int i = 0; i < kItems; ++i) {
    Element item = Element::new_element(ElementKind{ElementKind::Spacer{}}, "item-" + std::to_string(i));
    item.style.set_width(i % 10 == 0 ? 82.0f : 40.0f);
    items.push_back(std::move(item));
  }
  Element element = Element::new_element(ElementKind{ElementKind::Flex{Axis::Horizontal, Justify::Start, AlignItems::Start}},
                                         "row");
  element.style.set_wrap(true);
  element.style.set_gap(2.0f);
  return Element::append_children(std::move(element), std::move(items));
}

void BM_WrapRowThousandItemsFreshCache(benchmark::State& state) { lay_out_fresh(state, wrap_row()); }
BENCHMARK(BM_WrapRowThousandItemsFreshCache)->Unit(benchmark::kMillisecond);

}  // namespace
