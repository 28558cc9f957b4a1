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

}  // namespace laid_again_entry
