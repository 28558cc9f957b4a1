/*
 * Checks that a sprite table lookup gives the page path and rectangle for a name, and nothing when
 * the name or its page is absent.
 */
#include "framework/assets/atlas/sprite_table.h"

#include <gtest/gtest.h>

namespace vesk_assets::atlas {
namespace {

TEST(SpriteTable, LookupFindsExactNamesOnPagesThatExist) {
  SpriteTable table;
  table.pages = {"ui/page0.png"};
  table.sprites["close"] = {0, {0, 0, 24, 24}};
  table.sprites["ok"] = {0, {24, 0, 24, 24}};
  table.sprites["stray"] = {1, {0, 0, 1, 1}};  // its page is not in the table

  const auto close = table.lookup("close");
  ASSERT_TRUE(close);
  EXPECT_EQ(close->page, "ui/page0.png");
  EXPECT_EQ(close->rect, (SpriteRect{0, 0, 24, 24}));
  EXPECT_EQ(table.lookup("ok")->rect, (SpriteRect{24, 0, 24, 24}));
  EXPECT_FALSE(table.lookup("cancel"));
  // The beginning of a stored name is not a match.
  EXPECT_FALSE(table.lookup("clos"));
  EXPECT_FALSE(table.lookup("stray"));
}

}  // namespace
}  // namespace vesk_assets::atlas
