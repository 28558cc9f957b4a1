// Freeing a tree gives every style reference back exactly once, however the elements' lists are
// shared and interleaved, and frees the lists no one else holds.
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ui/element/element.h"
#include "framework/ui/layout/tests/layout_test_elements.h"
#include "framework/ui/style/style.h"

namespace {

using namespace vesk_ui;

// A list of its own, never recorded for sharing: the width is replaced, not added.
Element unique_cell(const char* name, float width) {
  Element element = layout_test::cell(name, 1.0F, 16.0F);
  element.style.set_width(width);
  return element;
}

// Elements built alike usually share a list through the thread's record of small writes, but that
// record is a cache whose slots may collide (it is keyed by addresses); the test shares its lists
// by copying them, and takes them from lists the record does not hold.
Element cell_with(const char* name, const Style& style) {
  Element element = Element::with_name(name);
  element.style = style;
  return element;
}

TEST(FreeElements, GivesEachReferenceBackOnceAndFreesTheListsNoOneElseHolds) {
  const Style shared_a = unique_cell("a", 20.0F).style;
  const Style shared_b = unique_cell("b", 30.0F).style;
  const std::uint32_t a_before = shared_a.use_count();
  const std::uint32_t b_before = shared_b.use_count();

  // Runs of one list broken by another, by a list of its own, by an element whose style was
  // moved away and by a nested row; the builders take every child's kept hashes, a second handle.
  std::vector<EntryRef> unique_entries;
  std::vector<Element> rows;
  for (int row = 0; row < 3; ++row) {
    std::vector<Element> cells;
    cells.push_back(cell_with("a1", shared_a));
    cells.push_back(cell_with("a2", shared_a));
    cells.push_back(cell_with("b1", shared_b));
    Element own = unique_cell("own", 41.0F + static_cast<float>(row));
    unique_entries.push_back(own.style.entries()[0]);
    cells.push_back(std::move(own));
    cells.push_back(cell_with("a3", shared_a));
    Element moved = cell_with("moved", shared_a);
    { const Style away = std::move(moved.style); }
    cells.push_back(std::move(moved));
    std::vector<Element> inner;
    inner.push_back(cell_with("inner-a", shared_a));
    inner.push_back(cell_with("inner-b", shared_b));
    cells.push_back(row_with_children(std::move(inner)));
    rows.push_back(row_with_children(std::move(cells)));
  }
  ASSERT_GT(shared_a.use_count(), a_before + 20) << "the cells share the first list";
  ASSERT_GT(shared_b.use_count(), b_before + 5) << "and the second";
  for (const EntryRef& entry : unique_entries) ASSERT_EQ(entry.use_count(), 2u);

  // Half the rows as a list, the rest under a root.
  std::vector<Element> first_rows;
  first_rows.push_back(std::move(rows[0]));
  free_elements(std::move(first_rows));
  EXPECT_EQ(unique_entries[0].use_count(), 1u) << "the list of its own is freed";
  EXPECT_EQ(unique_entries[1].use_count(), 2u) << "the rows not freed keep theirs";
  rows.erase(rows.begin());
  free_element(element_with_children(std::move(rows)));

  EXPECT_EQ(shared_a.use_count(), a_before);
  EXPECT_EQ(shared_b.use_count(), b_before);
  for (const EntryRef& entry : unique_entries) EXPECT_EQ(entry.use_count(), 1u);
}

TEST(StyleReleaseRun, ARunHoldingEveryReferenceFreesTheListAndOneHeldElsewhereLeavesIt) {
  Style kept = unique_cell("kept", 55.0F).style;
  const EntryRef entry = kept.entries()[0];
  const std::uint32_t before = kept.use_count();
  const std::uint32_t entry_before = entry.use_count();
  {
    std::vector<Style> copies(5, kept);
    StyleReleaseRun run;
    for (Style& copy : copies) run.release(copy);
    for (const Style& copy : copies) EXPECT_TRUE(copy.empty()) << "a released style reads as empty";
    EXPECT_EQ(kept.use_count(), before + 5) << "given back only when the run ends";
  }
  EXPECT_EQ(kept.use_count(), before);

  // With the outside holders gone, the run holds every reference: the list goes with it.
  Style own = unique_cell("own", 77.0F).style;
  const EntryRef own_entry = own.entries()[0];
  std::vector<Style> copies(3, own);
  { const Style gone = std::move(own); }
  StyleReleaseRun run;
  for (Style& copy : copies) run.release(copy);
  run.finish();
  EXPECT_EQ(own_entry.use_count(), 1u);
  EXPECT_EQ(entry.use_count(), entry_before) << "the first list is still held";
}

}  // namespace
