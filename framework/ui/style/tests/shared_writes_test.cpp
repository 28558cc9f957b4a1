// Elements whose styles are written alike share one list, and sharing never lets one element's
// write reach another's.
#include <cmath>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "framework/ui/style/style.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;

Style cell(float width) {
  Style style;
  style.set_width(width);
  style.set_min_height(16.0F);
  return style;
}

TEST(SharedWrites, StylesWrittenAlikeShareTheirListAndOnlyThose) {
  const Style first = cell(20.0F);
  EXPECT_TRUE(cell(20.0F).shares_list_with(first));
  EXPECT_EQ(first.use_count(), 2u) << "held by the style and the thread's record of the write";

  // A value differs by its bits: another width, -0.0 beside 0.0, one NaN beside another.
  EXPECT_FALSE(cell(21.0F).shares_list_with(first));
  EXPECT_FALSE(cell(-0.0F).shares_list_with(cell(0.0F)));
  const float quiet = std::numeric_limits<float>::quiet_NaN();
  const float other_nan = std::bit_cast<float>(std::bit_cast<std::uint32_t>(quiet) | 1u);
  EXPECT_TRUE(cell(quiet).shares_list_with(cell(quiet)));
  EXPECT_FALSE(cell(quiet).shares_list_with(cell(other_nan)));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(*cell(other_nan).width()), std::bit_cast<std::uint32_t>(other_nan));

  // Written in another order, the same values share nothing: the record is of one write to one list.
  Style reversed;
  reversed.set_min_height(16.0F);
  reversed.set_width(20.0F);
  EXPECT_FALSE(reversed.shares_list_with(first));
  EXPECT_EQ(reversed.width(), first.width());
}

TEST(SharedWrites, AWriteToASharedStyleLeavesTheOthersAsTheyWere) {
  const Style kept = cell(20.0F);
  Style changed = cell(20.0F);
  ASSERT_TRUE(changed.shares_list_with(kept));
  changed.set_width(40.0F);
  changed.set_padding({1.0F, 2.0F, 3.0F, 4.0F});
  EXPECT_EQ(kept.width(), 20.0F);
  EXPECT_EQ(kept.size(), 2u);
  EXPECT_EQ(changed.width(), 40.0F);
  // The style built next is the one recorded, not the one written since.
  const Style next = cell(20.0F);
  EXPECT_TRUE(next.shares_list_with(kept));
  EXPECT_EQ(next.size(), 2u);
}

TEST(SharedWrites, OnlySmallListsGainingAPropertyAreRecorded) {
  Style style = cell(20.0F);
  style.set_height(10.0F);  // three entries: the list is copied once, and now held alone
  const void* own = style.identity();
  EXPECT_EQ(style.use_count(), 1u);
  style.set_height(12.0F);
  EXPECT_EQ(style.identity(), own);

  Style alike = cell(20.0F);
  alike.set_height(10.0F);
  EXPECT_FALSE(alike.shares_list_with(style));

  // A write that replaces a value copies a shared list as before, and records nothing.
  Style widened = cell(20.0F);
  widened.set_width(40.0F);
  Style widened_too = cell(20.0F);
  widened_too.set_width(40.0F);
  EXPECT_FALSE(widened_too.shares_list_with(widened));
  EXPECT_EQ(widened.use_count(), 1u);
}

TEST(SharedWrites, AListHoldingMoreThanValuesIsNeitherSharedNorKept) {
  const auto theme = std::make_shared<const theme::Theme>();
  {
    Style themed;
    themed.set_theme(theme);
    Style first = themed;
    first.set_width(20.0F);
    Style second = themed;
    second.set_width(20.0F);
    EXPECT_FALSE(second.shares_list_with(first));
  }
  EXPECT_EQ(theme.use_count(), 1) << "no record keeps the theme once its styles are gone";
}

TEST(SharedWrites, EachThreadKeepsItsOwnRecords) {
  const Style here = cell(20.0F);
  Style there;
  std::thread([&] { there = cell(20.0F); }).join();
  EXPECT_FALSE(there.shares_list_with(here));
  EXPECT_EQ(there.width(), here.width());
  // Outliving the thread that made it, the style reads and is released as any other.
  EXPECT_EQ(there.use_count(), 1u);
}

}  // namespace
