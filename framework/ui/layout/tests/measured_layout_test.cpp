#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_direction.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/tests/layout_test_elements.h"
#include "framework/ui/layout/tests/same_layout_tree.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;

using layout_test::expect_same_constraint;
using layout_test::cell;
using layout_test::expect_same_tree;
using layout_test::padded_leaf;
using layout_test::sized_leaf;

Element row_of_cells() {
  std::vector<Element> cells;
  cells.push_back(cell("a", 20.0f, 16.0f));
  cells.push_back(padded_leaf());
  return row_with_children(std::move(cells));
}

const ThemeHandle& test_theme() {
  static const ThemeHandle theme = std::make_shared<const theme::Theme>();
  return theme;
}

// A layout that follows a measure of the same element, handed the measure's inputs, is exactly the
// layout the driver gives that call in the same state, and leaves the cache with the same entries:
// where the call narrows to the measure's inputs (its node again) and where anything it is keyed
// by differs from the measure's (the constraint, the style, the theme, the direction, the place).
TEST(MeasuredLayout, EqualsTheDriversLayoutOfTheSameCall) {
  const float above_300 = std::nextafter(300.0f, 1000.0f);
  struct Layout {
    LayoutConstraint constraint;
    float x = 0.0f;
    float y = 0.0f;
    bool wider_style = false;
    bool other_theme = false;
    std::uint8_t direction = kDirectionLtr;
  };
  struct Case {
    const char* name;
    Element (*tree)();
    LayoutConstraint measure;
    Layout layout;
  };
  const Case cases[] = {
      {"sized leaf, width fixed by the parent", sized_leaf, {0, 200, 0, 300}, {{20, 20, 0, 300}}},
      {"sized leaf, height fixed to its own", sized_leaf, {0, 200, 0, 300}, {{20, 20, 16, 16}}},
      {"sized leaf, maximum one ulp taller", sized_leaf, {0, 200, 0, 300}, {{0, 200, 0, above_300}}},
      {"sized leaf, the measure's own call", sized_leaf, {0, 200, 0, 300}, {{0, 200, 0, 300}}},
      {"sized leaf, taller minimum", sized_leaf, {0, 200, 0, 300}, {{20, 20, 20, 300}}},
      {"sized leaf, narrower than its width", sized_leaf, {0, 200, 0, 300}, {{10, 10, 0, 300}}},
      {"sized leaf, moved right", sized_leaf, {0, 200, 0, 300}, {{20, 20, 0, 300}, 0.5f}},
      {"sized leaf, moved down by a negative zero", sized_leaf, {0, 200, 0, 300}, {{20, 20, 0, 300}, 0.0f, -0.0f}},
      {"sized leaf, a wider style", sized_leaf, {0, 200, 0, 300}, {{20, 20, 0, 300}, 0, 0, true}},
      {"sized leaf, another theme", sized_leaf, {0, 200, 0, 300}, {{20, 20, 0, 300}, 0, 0, false, true}},
      {"sized leaf, right to left",
       sized_leaf,
       {0, 200, 0, 300},
       {{20, 20, 0, 300}, 0, 0, false, false, kDirectionRtl}},
      {"padded leaf, width fixed to its measure", padded_leaf, {0, 200, 0, 300}, {{200, 200, 0, 300}}},
      {"padded leaf, width fixed narrower", padded_leaf, {0, 200, 0, 300}, {{30, 30, 0, 300}}},
      {"row, height fixed to its own", row_of_cells, {0, 200, 0, 300}, {{0, 200, 16, 16}}},
      {"row, same bounds", row_of_cells, {0, 200, 0, 300}, {{0, 200, 0, 300}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Element tree = c.tree();
    Style style = tree.style;
    if (c.layout.wider_style) style.set_width(21.0f);
    const ThemeHandle other = std::make_shared<const theme::Theme>();
    const ThemeHandle& theme = c.layout.other_theme ? other : test_theme();
    const auto lay = [&](LayoutCache& cache, bool measured_path) {
      const StoredMeasure measured = measure_dispatch(tree, tree.style, test_theme(), cache, c.measure, 0.0f, 0.0f);
      EXPECT_NE(measured.inputs.laid, nullptr);
      const ScopedLayoutDirection direction(c.layout.direction);
      if (measured_path) {
        return layout_dispatch_measured(tree, style, theme, cache, c.layout.constraint, c.layout.x, c.layout.y,
                                        measured.inputs);
      }
      return layout_dispatch(tree, style, theme, cache, c.layout.constraint, c.layout.x, c.layout.y);
    };
    LayoutCache cache;
    const LayoutNode node = lay(cache, true);
    LayoutCache reference_cache;
    const LayoutNode reference = lay(reference_cache, false);
    expect_same_tree(node, reference);
    EXPECT_EQ(cache.nodes.size(), reference_cache.nodes.size());
    EXPECT_EQ(cache.laid.size(), reference_cache.laid.size());
    // The entry the layout left reads as the reference's, recorded constraint included.
    const LayoutCacheKey key{&tree, style, theme, c.layout.constraint, c.layout.direction == kDirectionRtl};
    const auto copy = [](const LayoutNode& stored) { return stored.clone(); };
    const std::optional<LayoutNode> entry = cache.nodes.find_copy(key, copy);
    const std::optional<LayoutNode> reference_entry = reference_cache.nodes.find_copy(key, copy);
    ASSERT_TRUE(entry.has_value());
    ASSERT_TRUE(reference_entry.has_value());
    expect_same_tree(*entry, *reference_entry);
    expect_same_constraint(entry->constraint, c.layout.constraint);
  }
}

// A measure of a call its pass lays out other than through its inputs (a stack) hands none on, and
// a layout given none is the driver's.
TEST(MeasuredLayout, AMeasureNotLaidThroughItsInputsHandsNoneOn) {
  Element stack(ElementKind{ElementKind::Stack{}});
  stack.children.push_back(sized_leaf());
  LayoutCache cache;
  const StoredMeasure measured =
      measure_dispatch(stack, stack.style, test_theme(), cache, {0, 200, 0, 300}, 0.0f, 0.0f);
  EXPECT_EQ(measured.inputs.laid, nullptr);
  const LayoutNode node =
      layout_dispatch_measured(stack, stack.style, test_theme(), cache, {20, 20, 0, 300}, 0.0f, 0.0f, measured.inputs);
  LayoutCache reference_cache;
  measure_dispatch(stack, stack.style, test_theme(), reference_cache, {0, 200, 0, 300}, 0.0f, 0.0f);
  expect_same_tree(node, layout_dispatch(stack, stack.style, test_theme(), reference_cache, {20, 20, 0, 300}, 0.0f, 0.0f));
}

// The driver keeps the last inputs each style's node was laid out through; elements sharing one
// style list are each laid out as their own, whichever of them the inputs were noted for.
TEST(MeasuredLayout, ElementsSharingAStyleAreEachLaidOutAsTheirOwn) {
  Element first = sized_leaf();
  Element second = Element::with_name("second");
  second.style = first.style;
  ASSERT_TRUE(second.style.shares_list_with(first.style));
  LayoutCache cache;
  layout_dispatch(first, first.style, test_theme(), cache, {0, 200, 0, 300}, 0.0f, 0.0f);
  const LayoutNode measured =
      measure_dispatch(second, second.style, test_theme(), cache, {20, 20, 0, 300}, 0.0f, 0.0f).node();
  const LayoutNode laid = layout_dispatch(second, second.style, test_theme(), cache, {0, 200, 0, 300}, 0.0f, 0.0f);
  LayoutCache fresh_cache;
  expect_same_tree(measured, layout_dispatch(second, second.style, test_theme(), fresh_cache, {20, 20, 0, 300}, 0.0f, 0.0f));
  expect_same_tree(laid, layout_dispatch(second, second.style, test_theme(), fresh_cache, {0, 200, 0, 300}, 0.0f, 0.0f));
}

// A layout handed a measure's inputs is the layout a pass that never measured gives the same call:
// the reference here shares no cache with the measure, so a call wrongly answered as the measure's
// node differs from it (in its box, its direction, its fonts or its pass).
TEST(MeasuredLayout, EqualsALayoutNoMeasureWentBefore) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  const ThemeHandle listed = [] {
    auto theme = std::make_shared<theme::Theme>();
    theme->font_families = {vesk_text::FontFamily{vesk_text::FontFamily::Generic{vesk_text::GenericFamily::Serif}}};
    return ThemeHandle(std::move(theme));
  }();
  struct Case {
    const char* name;
    Element (*tree)();
    LayoutConstraint layout;
    float x = 0.0f;
    float y = 0.0f;
    bool other_theme = false;
    bool rtl = false;
    bool override_flex = false;
  };
  const Case cases[] = {
      {"same call", sized_leaf, {0, 200, 0, 300}},
      {"right to left", sized_leaf, {0, 200, 0, 300}, 0, 0, false, true},
      {"a theme with a font list", sized_leaf, {0, 200, 0, 300}, 0, 0, true},
      {"moved down", sized_leaf, {20, 20, 0, 300}, 0, 4.0f},
      {"at a negative zero", sized_leaf, {20, 20, 0, 300}, -0.0f, 0.0f},
      {"a flex pass of its own", sized_leaf, {20, 20, 0, 300}, 0, 0, false, false, true},
      {"minimum above maximum", padded_leaf, {250, 200, 0, 300}},
      {"an unbounded maximum", row_of_cells, {0, inf, 0, inf}},
      {"a NaN maximum", padded_leaf, {0, nan, 0, 300}},
      {"a negative zero minimum", row_of_cells, {-0.0f, 200, 0, 300}},
      {"an empty row, a taller maximum", [] { return row_with_children({}); }, {0, 200, 0, 400}},
      {"an empty row, right to left", [] { return row_with_children({}); }, {0, 200, 0, 300}, 0, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Element tree = c.tree();
    const ThemeHandle& theme = c.other_theme ? listed : test_theme();
    const auto lay = [&](LayoutCache& cache, const LaidMeasure* measured) {
      const ScopedLayoutDirection direction(c.rtl ? kDirectionRtl : kDirectionLtr);
      std::optional<ScopedLayoutPassOverride> pass;
      if (c.override_flex) {
        pass.emplace(LayoutPass::Flex, [](const PassRequest& request) {
          return empty_layout_node(request.element.kind, request.element.name, request.style, request.constraint,
                                   request.x, request.y);
        });
      }
      if (measured == nullptr) return layout_dispatch(tree, tree.style, theme, cache, c.layout, c.x, c.y);
      return layout_dispatch_measured(tree, tree.style, theme, cache, c.layout, c.x, c.y, *measured);
    };
    LayoutCache cache;
    const StoredMeasure measured = measure_dispatch(tree, tree.style, test_theme(), cache, {0, 200, 0, 300}, 0.0f, 0.0f);
    ASSERT_NE(measured.inputs.laid, nullptr);
    const LayoutNode node = lay(cache, &measured.inputs);
    LayoutCache fresh_cache;
    expect_same_tree(node, lay(fresh_cache, nullptr));
  }
}

// A measured layout whose call another caller laid out elsewhere first is that node moved to where
// this call asks, as the driver gives it.
TEST(MeasuredLayout, ACallLaidOutElsewhereFirstIsMovedIntoPlace) {
  const Element tree = sized_leaf();
  LayoutCache cache;
  layout_dispatch(tree, tree.style, test_theme(), cache, {20, 20, 0, 300}, 7.0f, 3.0f);
  const StoredMeasure measured = measure_dispatch(tree, tree.style, test_theme(), cache, {0, 200, 0, 300}, 0.0f, 0.0f);
  ASSERT_NE(measured.inputs.laid, nullptr);
  const LayoutNode node =
      layout_dispatch_measured(tree, tree.style, test_theme(), cache, {20, 20, 0, 300}, 0.0f, 0.0f, measured.inputs);
  LayoutCache fresh_cache;
  expect_same_tree(node, layout_dispatch(tree, tree.style, test_theme(), fresh_cache, {20, 20, 0, 300}, 0.0f, 0.0f));
}

}  // namespace
