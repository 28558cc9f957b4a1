#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_direction.h"
#include "framework/ui/layout/flex_pass.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/tests/layout_test_elements.h"
#include "framework/ui/layout/tests/same_layout_tree.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;

using layout_test::cell;
using layout_test::expect_same_tree;
using layout_test::padded_leaf;
using layout_test::sized_leaf;

// Besides the shared leaves: a row of sized and growing cells, and a column holding a stretched row.
Element mixed_row() {
  Element grow = cell("grow", 0.0f, 10.0f);
  grow.style.set_flex_one();
  std::vector<Element> cells;
  cells.push_back(cell("a", 20.0f, 16.0f));
  cells.push_back(std::move(grow));
  cells.push_back(padded_leaf());
  Element row = row_with_children(std::move(cells));
  row.style.set_gap(2.5f);
  return row;
}

Element column_of_rows() {
  std::vector<Element> rows;
  rows.push_back(mixed_row());
  std::vector<Element> cells;
  cells.push_back(cell("b", 33.3f, 16.0f));
  cells.push_back(cell("c", 7.1f, 9.0f));
  rows.push_back(row_with_children(std::move(cells)));
  return element_with_children(std::move(rows));
}

const ThemeHandle& test_theme() {
  static const ThemeHandle theme = std::make_shared<const theme::Theme>();
  return theme;
}

// A layout under `second` in a cache that laid `first` out just before equals one in a fresh
// cache, whether the second call narrows to a constraint met before, or gives a childless box the
// size it had (and is served from it), or only nearly (and is laid out anew).
TEST(LaidInputs, AnAnswerForANarrowedConstraintEqualsAFreshLayout) {
  const float above_200 = std::nextafter(200.0f, 1000.0f);
  const float above_300 = std::nextafter(300.0f, 1000.0f);
  struct Case {
    const char* name;
    std::function<Element()> tree;
    LayoutConstraint first;
    LayoutConstraint second;
    bool served;  // the second call's root is copied from the first's
  };
  const Case cases[] = {
      {"sized leaf, width fixed by the parent", sized_leaf, {0, 200, 0, 300}, {20, 20, 0, 300}, true},
      {"sized leaf, maximum one ulp wider", sized_leaf, {0, 200, 0, 300}, {0, above_200, 0, 300}, true},
      {"sized leaf, maximum one ulp taller", sized_leaf, {0, 200, 0, 300}, {0, 200, 0, above_300}, true},
      {"sized leaf, negative zero minimum", sized_leaf, {0, 200, 0, 300}, {-0.0f, 200, 0, 300}, true},
      {"sized leaf, height fixed", sized_leaf, {0, 200, 0, 300}, {0, 200, 16, 16}, true},
      {"sized leaf, taller minimum", sized_leaf, {0, 200, 0, 300}, {0, 200, 20, 300}, false},
      {"padded leaf, maximum one ulp wider", padded_leaf, {0, 200, 0, 300}, {0, above_200, 0, 300}, true},
      {"padded leaf, negative zero minimum", padded_leaf, {0, 200, 0, 300}, {-0.0f, 200, 0, 300}, true},
      {"padded leaf, narrower than its padding", padded_leaf, {0, 200, 0, 300}, {0, 2, 0, 300}, false},
      {"padded leaf, inverted bounds", padded_leaf, {0, 200, 0, 300}, {250, 200, 0, 300}, false},
      {"row, same bounds", mixed_row, {0, 200, 0, 300}, {0, 200, 0, 300}, true},
      {"row, height fixed", mixed_row, {0, 200, 0, 300}, {0, 200, 16, 16}, false},
      {"row, width tight", mixed_row, {0, 200, 0, 300}, {200, 200, 0, 300}, false},
      {"column, height one ulp taller", column_of_rows, {0, 200, 0, 300}, {0, 200, 0, above_300}, false},
      {"column, width tight then loose", column_of_rows, {200, 200, 0, 300}, {0, 200, 0, 300}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Element tree = c.tree();
    LayoutCache cache;
    layout_dispatch(tree, tree.style, test_theme(), cache, c.first, 0.0f, 0.0f);
    const std::size_t laid_before = cache.laid.size();
    const LayoutNode again = layout_dispatch(tree, tree.style, test_theme(), cache, c.second, 0.0f, 0.0f);
    EXPECT_EQ(cache.laid.size() == laid_before, c.served);

    LayoutCache fresh_cache;
    const LayoutNode fresh = layout_dispatch(tree, tree.style, test_theme(), fresh_cache, c.second, 0.0f, 0.0f);
    expect_same_tree(again, fresh);
    // A measure served from the copy reads what a fresh one does.
    LayoutCache measure_cache;
    const StoredMeasure measured =
        measure_dispatch(tree, tree.style, test_theme(), measure_cache, c.second, 0.0f, 0.0f);
    expect_same_tree(measure_dispatch(tree, tree.style, test_theme(), cache, c.second, 0.0f, 0.0f).node(),
                     measured.node());
  }
}

// A call that narrows to the same constraint but differs in anything else the pass reads (the
// style, the theme, the direction, the place) is laid out anew and equals a fresh layout.
TEST(LaidInputs, AChangedInputIsNeverServedAnEarlierAnswer) {
  const LayoutConstraint first{0, 200, 0, 300};
  const LayoutConstraint second{20, 20, 0, 300};  // narrows to the first's for a sized leaf
  struct Call {
    Style style;
    ThemeHandle theme;
    std::uint8_t direction = kDirectionLtr;
    float x = 0.0f;
    float y = 0.0f;
  };
  const Element leaf = sized_leaf();
  Style wider = leaf.style;
  wider.set_width(21.0f);
  Style same_values = leaf.style;
  same_values.set_min_height(16.0f);  // an equal value in a list of its own
  const ThemeHandle other_theme = std::make_shared<const theme::Theme>();
  struct Case {
    const char* name;
    Call call;
  };
  const Case cases[] = {
      {"a wider style", {wider, test_theme()}},
      {"an equal style of its own", {same_values, test_theme()}},
      {"another theme", {leaf.style, other_theme}},
      {"right to left", {leaf.style, test_theme(), kDirectionRtl}},
      {"moved right", {leaf.style, test_theme(), kDirectionLtr, 0.5f, 0.0f}},
      {"moved down by a negative zero", {leaf.style, test_theme(), kDirectionLtr, 0.0f, -0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutCache cache;
    layout_dispatch(leaf, leaf.style, test_theme(), cache, first, 0.0f, 0.0f);
    const std::size_t laid_before = cache.laid.size();
    const auto call = [&](LayoutCache& in) {
      const ScopedLayoutDirection direction(c.call.direction);
      return layout_dispatch(leaf, c.call.style, c.call.theme, in, second, c.call.x, c.call.y);
    };
    const LayoutNode again = call(cache);
    EXPECT_EQ(cache.laid.size(), laid_before + 1);
    LayoutCache fresh_cache;
    expect_same_tree(again, call(fresh_cache));
  }
}

// A style written in place after a pass read it is a new style to that pass: its bounds and its
// nodes are read and laid out again.
TEST(LaidInputs, AStyleWrittenInPlaceIsReadAgain) {
  Element leaf = sized_leaf();
  LayoutCache cache;
  layout_dispatch(leaf, leaf.style, test_theme(), cache, {0, 200, 0, 300}, 0.0f, 0.0f);
  leaf.style.set_width(31.0f);
  leaf.style.set_min_height(4.0f);
  const LayoutNode again = layout_dispatch(leaf, leaf.style, test_theme(), cache, {20, 20, 0, 300}, 0.0f, 0.0f);
  LayoutCache fresh_cache;
  const LayoutNode fresh = layout_dispatch(leaf, leaf.style, test_theme(), fresh_cache, {20, 20, 0, 300}, 0.0f, 0.0f);
  expect_same_tree(again, fresh);
  EXPECT_EQ(again.width(), 20.0f);  // the new width clamped to the tight constraint
  EXPECT_EQ(again.height(), 4.0f);
  EXPECT_EQ(cache.style_reads.size(), 2u);
}

// A box with nothing in it is made straight from its two line extents, without running the flex
// pass; the node equals the one the pass makes (an override that runs the pass itself turns the
// shortcut off), whatever bounds, margins, padding, direction or place it is laid out under.
TEST(LaidInputs, AnEmptyBoxEqualsWhatTheFlexPassMakesOfIt) {
  const float above_200 = std::nextafter(200.0f, 1000.0f);
  struct Case {
    const char* name;
    Element (*leaf)();
    LayoutConstraint constraint;
    std::uint8_t direction;
    float x, y;
  };
  // Padding that outgrows its margins and its minimum height, so that each of them shows.
  const auto thick_padding = [] {
    Element element = padded_leaf();
    element.style.set_padding({6.0f, 5.0f, 4.25f, 3.0f});
    return element;
  };
  const Case cases[] = {
      {"sized leaf", sized_leaf, {0, 200, 0, 300}, kDirectionLtr, 0.0f, 0.0f},
      {"thick padding", thick_padding, {0, 200, 0, 300}, kDirectionLtr, 0.0f, 0.0f},
      {"thick padding, right to left and moved", thick_padding, {0, 200, 0, 300}, kDirectionRtl, 2.5f, 1.0f},
      {"sized leaf, tight and moved", sized_leaf, {20, 20, 16, 16}, kDirectionLtr, 3.5f, -0.0f},
      {"padded leaf", padded_leaf, {0, above_200, 0, 300}, kDirectionLtr, 0.0f, 0.0f},
      {"padded leaf, narrower than its padding", padded_leaf, {0, 2, 0, 1}, kDirectionLtr, 1.25f, 2.0f},
      {"padded leaf, inverted bounds", padded_leaf, {250, 200, 0, 300}, kDirectionLtr, 0.0f, 0.0f},
      {"padded leaf, negative zero minimum, right to left", padded_leaf, {-0.0f, 200, 0, 300}, kDirectionRtl,
       0.0f, 0.0f},
      {"padded leaf, unbounded", padded_leaf, {0, INFINITY, 0, INFINITY}, kDirectionLtr, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Element leaf = c.leaf();
    const ScopedLayoutDirection direction(c.direction);
    LayoutCache cache;
    const LayoutNode shortcut = layout_dispatch(leaf, leaf.style, test_theme(), cache, c.constraint, c.x, c.y);
    LayoutNode through_pass;
    {
      const ScopedLayoutPassOverride pass(LayoutPass::Flex, [](const PassRequest& request) { return layout_flex(request); });
      LayoutCache pass_cache;
      through_pass = layout_dispatch(leaf, leaf.style, test_theme(), pass_cache, c.constraint, c.x, c.y);
    }
    expect_same_tree(shortcut, through_pass);
  }
}

// A row is stored under its laid inputs only after its children were, each under its own: however
// many there are (the table grows on the way past some counts), the row is then found by those
// inputs again, and a call that narrows alike is served it rather than laying the row out anew.
TEST(LaidInputs, ARowStoredAfterItsChildrenIsFoundAgain) {
  for (const int count : {3, 12, 40}) {
    SCOPED_TRACE(count);
    std::vector<Element> cells;
    for (int i = 0; i < count; ++i) cells.push_back(cell("c", 5.0f + static_cast<float>(i), 16.0f));
    Element row = row_with_children(std::move(cells));
    row.style.set_width(500.0f);
    LayoutCache cache;
    layout_dispatch(row, row.style, test_theme(), cache, {0, 2000, 0, 300}, 0.0f, 0.0f);
    // A row of the same style laid out next: the style's last answer is no longer the row's, and
    // the row can be served only by looking its inputs up.
    Element other = row_with_children({});
    other.style = row.style;
    layout_dispatch(other, other.style, test_theme(), cache, {0, 2000, 0, 300}, 0.0f, 0.0f);
    const std::size_t laid_before = cache.laid.size();
    const LayoutNode again = layout_dispatch(row, row.style, test_theme(), cache, {0, 1999, 0, 300}, 0.0f, 0.0f);
    EXPECT_EQ(cache.laid.size(), laid_before);
    LayoutCache fresh_cache;
    expect_same_tree(again, layout_dispatch(row, row.style, test_theme(), fresh_cache, {0, 1999, 0, 300}, 0.0f, 0.0f));
  }
}

}  // namespace
