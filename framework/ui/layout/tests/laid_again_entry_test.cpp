#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/tests/same_layout_tree.h"
#include "framework/ui/theme/theme.h"

namespace laid_again_entry {

using namespace vesk_ui;

// Bit for bit over the whole subtree, and each node holding the very style list of its counterpart.
void expect_same_tree(const LayoutNode& a, const LayoutNode& b) { layout_test::expect_same_tree(a, b, true); }

Element sized(const char* name, float width) {
  Element element = Element::with_name(name);
  element.style.set_width(width);
  element.style.set_min_height(16.0f);
  return element;
}

Element row_of_two() {
  std::vector<Element> cells;
  cells.push_back(sized("a", 20.0f));
  cells.push_back(sized("b", 30.0f));
  return row_with_children(std::move(cells));
}

Element sized_row() {
  Element row = row_of_two();
  row.style.set_width(100.0f);
  return row;
}

const ThemeHandle& test_theme() {
  static const ThemeHandle theme = std::make_shared<const theme::Theme>();
  return theme;
}

// A call served the node laid out for another that narrowed alike keeps an entry that refers to
// that node. Every way of reading the entry again (a later layout of the same call, here or
// elsewhere, a measure of it, a copy out of the cache) reads what a fresh cache lays out for it.
TEST(LaidAgainEntry, EveryReadOfItEqualsAFreshLayout) {
  struct Case {
    const char* name;
    Element (*tree)();
    LayoutConstraint first;
    LayoutConstraint second;  // narrows to what `first` does
    float x, y;               // where the call is read again
    bool refers;              // whether the second call's entry refers to the first's node
  };
  const Case cases[] = {
      {"leaf, width fixed by the parent, read in place", [] { return sized("leaf", 20.0f); }, {0, 200, 0, 300},
       {20, 20, 0, 300}, 0.0f, 0.0f, true},
      {"leaf, negative zero minimum, read elsewhere", [] { return sized("leaf", 20.0f); }, {0, 200, 0, 300},
       {-0.0f, 200, 0, 300}, 7.5f, 3.25f, true},
      {"row, width fixed by the parent, read elsewhere", sized_row, {0, 200, 0, 300}, {100, 100, 0, 300}, 4.0f, 0.0f, true},
      // The same call twice: a plain hit, whose entry is the node itself.
      {"row, height fixed, read in place", row_of_two, {0, 200, 16, 16}, {0, 200, 16, 16}, 0.0f, 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Element tree = c.tree();
    LayoutCache cache;
    layout_dispatch(tree, tree.style, test_theme(), cache, c.first, 0.0f, 0.0f);
    layout_dispatch(tree, tree.style, test_theme(), cache, c.second, 0.0f, 0.0f);
    const LayoutCacheKey key{&tree, tree.style, test_theme(), c.second, false};
    const CachedNode* entry = cache.nodes.find_stored(key, cache.nodes.hash_of(key));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->holds_own_node(), !c.refers);

    LayoutCache fresh_cache;
    const LayoutNode fresh = layout_dispatch(tree, tree.style, test_theme(), fresh_cache, c.second, c.x, c.y);
    const LayoutNode again = layout_dispatch(tree, tree.style, test_theme(), cache, c.second, c.x, c.y);
    expect_same_tree(again, fresh);
    LayoutCache measure_cache;
    const StoredMeasure measured = measure_dispatch(tree, tree.style, test_theme(), measure_cache, c.second, c.x, c.y);
    expect_same_tree(measure_dispatch(tree, tree.style, test_theme(), cache, c.second, c.x, c.y).node(),
                     measured.node());
    // The entry stays where the second call laid it.
    const auto copied = cache.nodes.find_copy(key, [](const LayoutNode& node) { return node.clone(); });
    ASSERT_TRUE(copied.has_value());
    LayoutCache origin_cache;
    expect_same_tree(*copied, layout_dispatch(tree, tree.style, test_theme(), origin_cache, c.second, 0.0f, 0.0f));
  }
}

// A measure served the node another call laid out reads that node in place: what a pass reads of
// it is that node's, and the node it answers for the call reads as a fresh measure's, recording
// the constraint this call received, however often it is asked.
TEST(LaidAgainEntry, AMeasureServedAnotherCallsNodeReadsAsAFreshMeasure) {
  struct Case {
    const char* name;
    Element (*tree)();
    LayoutConstraint first;
    LayoutConstraint second;  // narrows to what `first` does
  };
  const Case cases[] = {
      {"leaf, width fixed by the parent", [] { return sized("leaf", 20.0f); }, {0, 200, 0, 300}, {20, 20, 0, 300}},
      {"leaf, height fixed by the parent", [] { return sized("leaf", 20.0f); }, {0, 200, 0, 300}, {0, 200, 16, 16}},
      {"row, width fixed by the parent", sized_row, {0, 200, 0, 300}, {100, 100, 0, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Element tree = c.tree();
    LayoutCache cache;
    const LayoutNode first = layout_dispatch(tree, tree.style, test_theme(), cache, c.first, 0.0f, 0.0f);
    const StoredMeasure measured = measure_dispatch(tree, tree.style, test_theme(), cache, c.second, 0.0f, 0.0f);
    const LayoutCacheKey key{&tree, tree.style, test_theme(), c.second, false};
    const CachedNode* entry = cache.nodes.find_stored(key, cache.nodes.hash_of(key));
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->holds_own_node());
    ASSERT_NE(measured.stored, nullptr);
    EXPECT_EQ(measured.stored, &entry->node());

    LayoutCache fresh_cache;
    const StoredMeasure fresh = measure_dispatch(tree, tree.style, test_theme(), fresh_cache, c.second, 0.0f, 0.0f);
    expect_same_tree(measured.node(), fresh.node());
    expect_same_tree(measured.node(), fresh.node());
    EXPECT_TRUE(measured.node().constraint.same_bits(c.second));
    LayoutNode laid = measured.laid();
    laid.constraint = first.constraint;
    expect_same_tree(laid, first);
  }
}

// A flex line lays each child out right after measuring it unless a child waits for the free
// space. Siblings that share one style list also share its reads, whose last laid measure is then
// a sibling's as often as their own; either way each lays out as it does with a list of its own.
TEST(LaidAgainEntry, SiblingsSharingAStyleLayOutAsWithStylesOfTheirOwn) {
  const auto tree = [](bool shared, bool growing) {
    Style cell_style = Style::new_style_arc({});
    cell_style.set_width(20.0f);
    cell_style.set_min_height(16.0f);
    std::vector<Element> rows;
    for (int r = 0; r < 3; ++r) {
      std::vector<Element> cells;
      for (int c = 0; c < 4; ++c) {
        Element cell = Element::with_name("cell-" + std::to_string(r) + "-" + std::to_string(c));
        if (shared) {
          cell.style = cell_style;
        } else {
          cell.style.set_width(20.0f);
          cell.style.set_min_height(16.0f);
        }
        cells.push_back(std::move(cell));
      }
      Element row = row_with_children(std::move(cells));
      if (growing && r == 1) row.style.set_flex_one();
      rows.push_back(std::move(row));
    }
    return element_with_children(std::move(rows));
  };
  struct Case {
    const char* name;
    bool growing;
    LayoutConstraint constraint;
  };
  const Case cases[] = {
      {"a column of fixed rows, each laid out as it is measured", false, {200, 200, 0, 1000}},
      {"a column of fixed height whose middle row grows", true, {200, 200, 300, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Element shared = tree(true, c.growing);
    const Element own = tree(false, c.growing);
    LayoutCache shared_cache;
    LayoutCache own_cache;
    const LayoutNode a = layout_dispatch(shared, shared.style, test_theme(), shared_cache, c.constraint, 0.0f, 0.0f);
    const LayoutNode b = layout_dispatch(own, own.style, test_theme(), own_cache, c.constraint, 0.0f, 0.0f);
    layout_test::expect_same_tree(a, b);
    ASSERT_EQ(a.children.size(), 3u);
    EXPECT_EQ(a.children[1].height(), c.growing ? 300.0f - 32.0f : 16.0f);
  }
}

}  // namespace laid_again_entry
