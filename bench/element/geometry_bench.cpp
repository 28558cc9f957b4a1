/*
 * Times the conversion of an element tree to geometry against a plain recursive copy of an
 * identical tree, with the cost given per element. The tree is built before the loop, so only the
 * conversion or copy and the destruction of its result are timed. Each row has one cell filled
 * from a shared view template and eight ordinary flexible cells. The copy does not carry the
 * template instances over, while the conversion receives them.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/element/plain_copy.h"
#include "framework/ui/element/geometry.h"
#include "framework/ui/element/view_template.h"

namespace {

using namespace vesk_ui;

constexpr int kRows = 1000;
constexpr int kPerRow = 9;  // with its row element: 10 elements per row

std::shared_ptr<const ViewTemplate> label_template() {
  auto view = std::make_shared<ViewTemplate>();
  TemplateRow label;
  label.kind = TemplateRow::BuiltFromSlot;
  label.slot = 0;
  // The slot must hold text, since std::get throws for any other alternative; build_tree pushes
  // exactly one text slot per instance, matching slot 0.
  label.build_from_slot = [](SlotValue value, SlotTable&) {
    return Element(ElementKind{ElementKind::Text{std::get<SlotValue::Text>(value.value).text, 1}});
  };
  view->rows.push_back(std::move(label));
  view->roots = {TemplateRef::row(0)};
  return view;
}

Element build_tree() {
  const auto view = label_template();
  std::vector<Element> rows;
  for (int r = 0; r < kRows; ++r) {
    std::vector<Element> cells;
    for (int c = 0; c < kPerRow; ++c) {
      if (c == 0) {
        Element templated = Element::with_name("label." + std::to_string(r));
        templated.template_instance_mut() = std::make_unique<TemplateInstance>();
        templated.template_instance_mut()->view = view;
        templated.template_instance()->slots.push_back(SlotValue{SlotValue::Text{"row " + std::to_string(r)}});
        cells.push_back(std::move(templated));
      } else {
        Element cell = Element::with_name("cell." + std::to_string(c));
        cell.style.set_flex_one();
        cells.push_back(std::move(cell));
      }
    }
    rows.push_back(row_with_children(std::move(cells)));
  }
  return element_with_children(std::move(rows));
}

using bench::plain_copy;

// One root plus 1,000 rows of a row element and nine cells gives 10,001. Text that a template
// would produce is not counted.
constexpr std::int64_t kElements = 1 + kRows * (1 + kPerRow);

void BM_ToGeometry(benchmark::State& state) {
  const Element tree = build_tree();
  for (auto _ : state) {
    auto converted = to_geometry(tree);
    benchmark::DoNotOptimize(converted);
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_ToGeometry);

void BM_PlainRecursiveCopy(benchmark::State& state) {
  const Element tree = build_tree();
  for (auto _ : state) {
    Element copy = plain_copy(tree);
    benchmark::DoNotOptimize(copy);
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_PlainRecursiveCopy);

}  // namespace
