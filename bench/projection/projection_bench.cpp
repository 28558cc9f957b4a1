#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "bench/element/plain_copy.h"
#include "framework/ui/component/projection_context.h"
#include "framework/ui/layout/projection.h"

namespace {

using namespace vesk_ui;

constexpr int kRows = 1000;
constexpr int kPerRow = 9;  // with its row element: 10 elements per row
constexpr std::int64_t kElements = 1 + kRows * (1 + kPerRow);

// Nine in ten elements carry the common style, each built on its own; the tenth a style of its own.
Style style_for(int index) {
  Style style;
  if (index % 10 == 9) {
    style.set_width(static_cast<float>(index));
  } else {
    style.set_flex_one();
    style.set_font_size(14.0f);
  }
  return style;
}

Element build_tree() {
  int index = 0;
  std::vector<Element> rows;
  for (int r = 0; r < kRows; ++r) {
    std::vector<Element> cells;
    for (int c = 0; c < kPerRow; ++c) {
      Element cell(ElementKind{ElementKind::Box{}});
      cell.style = style_for(index++);
      cells.push_back(std::move(cell));
    }
    Element row = row_with_children(std::move(cells));
    row.style = style_for(index++);
    rows.push_back(std::move(row));
  }
  Element root = element_with_children(std::move(rows));
  root.style = style_for(index);
  return root;
}

using bench::plain_copy;

// The distinct style lists of the tree, told apart by the address of their entries.
void collect_lists(const Element& element, std::unordered_set<const void*>& lists) {
  lists.insert(element.style.entries().data());
  for (const Element& child : element.children) collect_lists(child, lists);
}

// The share of elements whose style is a list another element already holds.
double share_interned(const Element& root) {
  std::unordered_set<const void*> lists;
  collect_lists(root, lists);
  return static_cast<double>(kElements - static_cast<std::int64_t>(lists.size())) / static_cast<double>(kElements);
}

void BM_ProjectComponentTree(benchmark::State& state) {
  const Element source = build_tree();
  OwnerArena arena;
  double interned = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Element tree = plain_copy(source);
    ProjectionContext context(arena);
    state.ResumeTiming();
    auto projected = project_component_tree(context, std::move(tree), std::nullopt, {});
    benchmark::DoNotOptimize(projected);
    state.PauseTiming();
    if (projected) interned = share_interned(*projected);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
  state.counters["interned"] = interned;
}
BENCHMARK(BM_ProjectComponentTree);

void BM_PlainRecursiveCopy(benchmark::State& state) {
  const Element source = build_tree();
  for (auto _ : state) {
    Element copy = plain_copy(source);
    benchmark::DoNotOptimize(copy);
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_PlainRecursiveCopy);

}  // namespace
