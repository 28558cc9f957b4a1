#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ui/style/style.h"

namespace {

using namespace vesk_ui;

// A reference carries its entry's id so lookups never read the entry: every way a reference is
// made, copied, moved or overwritten must keep the id it carries equal to its entry's own.
TEST(EntryRefId, TheCarriedIdFollowsTheEntryThroughCopiesMovesAndWrites) {
  const EntryRef gap = EntryRef::make(StyleProperty::make<10>(2.0f));
  const EntryRef width = EntryRef::make(StyleProperty::make<4>(OptionalFloat(3.0f)));
  const auto agrees = [](const EntryRef& entry) { return entry.id() == entry->id(); };
  ASSERT_TRUE(agrees(gap));
  ASSERT_TRUE(agrees(width));

  EntryRef copied = gap;
  EXPECT_EQ(copied.id(), 10);
  copied = width;
  EXPECT_EQ(copied.id(), 4);
  EXPECT_TRUE(agrees(copied));
  EntryRef moved = std::move(copied);
  EXPECT_EQ(moved.id(), 4);
  EXPECT_TRUE(agrees(moved));
  EntryRef target = gap;
  target = std::move(moved);
  EXPECT_EQ(target.id(), 4);
  EXPECT_TRUE(agrees(target));

  // The style's own writes (insert, replace, remove, copy on write) keep the list findable.
  Style style = Style::new_style_arc({});
  style.set_gap(1.0f);
  style.set_width(5.0f);
  style.set_padding({1.0f, 2.0f, 3.0f, 4.0f});
  const Style shared = style;
  style.set_gap(6.0f);
  style.set_width(std::nullopt);
  for (const Style* s : {static_cast<const Style*>(&style), &shared}) {
    for (const EntryRef& entry : s->entries()) EXPECT_TRUE(agrees(entry)) << int(entry.id());
  }
  EXPECT_EQ(style.gap(), 6.0f);
  EXPECT_FALSE(style.width().has_value());
  EXPECT_EQ(shared.gap(), 1.0f);
  EXPECT_EQ(*shared.width(), 5.0f);
  EXPECT_EQ(style.padding()[3], 4.0f);
}

}  // namespace
