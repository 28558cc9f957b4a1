#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/text/fonts/font_file_cache.h"
#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/measure/measure_slot.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;

constexpr int kRows = 1000;
constexpr double kFrameBudgetSeconds = 1.0 / 60.0;
const std::filesystem::path kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A settings-like list: each row a label, a button and an icon. Labels repeat in groups of ten and
// every button says one of two things, so the width cache serves most of the measuring.
Element list() {
  std::vector<Element> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    std::vector<Element> cells;
    cells.push_back(Element::text_named("label-" + std::to_string(i), "Setting number " + std::to_string(i % 10)));
    cells.push_back(Element::new_element(ElementKind{ElementKind::Button{i % 2 == 0 ? "Change" : "Reset"}},
                                         "button-" + std::to_string(i)));
    cells.push_back(Element::icon("icon-" + std::to_string(i), "chevron"));
    Element row = Element::new_element(
        ElementKind{ElementKind::Flex{Axis::Horizontal, Justify::SpaceBetween, AlignItems::Center}},
        "row-" + std::to_string(i));
    rows.push_back(Element::append_children(std::move(row), std::move(cells)));
  }
  Element column =
      Element::new_element(ElementKind{ElementKind::Flex{Axis::Vertical, Justify::Start, AlignItems::Stretch}}, "list");
  return Element::append_children(std::move(column), std::move(rows));
}

// The system's sans face when it is installed, else the font-less estimate (reported as
// font_stack 0).
std::optional<ScopedMeasureFontStack> install_font() {
  const auto faces = vesk_text::font_file_faces(kSystemFont);
  if (!faces || faces->faces->empty()) return std::nullopt;
  return std::optional<ScopedMeasureFontStack>(std::in_place, vesk_text::FontStack::make(*faces->faces));
}

void BM_ThousandRowListFreshCache(benchmark::State& state) {
  const std::optional<ScopedMeasureFontStack> font = install_font();
  const Element root = list();
  const ThemeHandle theme = std::make_shared<const theme::Theme>();
  const LayoutConstraint constraint{0.0f, 800.0f, 0.0f, 100000.0f};
  double lookups = 0;
  double misses = 0;
  for (auto _ : state) {
    LayoutCache cache;
    LayoutNode node = layout_dispatch(root, root.style, theme, cache, constraint, 0.0f, 0.0f);
    benchmark::DoNotOptimize(node);
    if (node.children.size() != kRows) state.SkipWithError("not every row was laid out");
    lookups += static_cast<double>(cache.text_widths.counts.lookups);
    misses += static_cast<double>(cache.text_widths.counts.misses);
    state.counters["text_lines_misses"] = static_cast<double>(cache.text_lines.counts.misses);
    state.counters["nodes"] = static_cast<double>(cache.nodes.size());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  // How many such layouts fit in one 16.67 ms frame (the "/s" of the rate reads per budget).
  state.counters["layouts_per_frame_budget"] =
      benchmark::Counter(kFrameBudgetSeconds, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["width_cache_hit_rate"] = lookups > 0 ? (lookups - misses) / lookups : 0.0;
  state.counters["font_stack"] = font ? 1 : 0;
}
BENCHMARK(BM_ThousandRowListFreshCache)->Unit(benchmark::kMillisecond);

}  // namespace
