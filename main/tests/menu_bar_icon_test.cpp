#include "main/menu_bar_icon.h"

#include <gtest/gtest.h>

namespace murmel_main {
namespace {

std::uint8_t alpha_at(const std::vector<std::uint8_t>& rgba, std::uint32_t column, std::uint32_t row) {
  return rgba[(std::size_t{row} * kMenuBarIconSize + column) * 4 + 3];
}

TEST(MenuBarIcon, AlphaFollowsTheDistanceFromTheStroke) {
  EXPECT_EQ(menu_bar_icon_alpha(0.0F), 255);
  EXPECT_EQ(menu_bar_icon_alpha(0.6F), 255);
  EXPECT_EQ(menu_bar_icon_alpha(1.1F), 127);
  EXPECT_EQ(menu_bar_icon_alpha(1.6F), 0);
  EXPECT_EQ(menu_bar_icon_alpha(40.0F), 0);
}

TEST(MenuBarIcon, IsABlackStrokeWithASoftEdge) {
  const auto rgba = draw_menu_bar_icon();
  ASSERT_EQ(rgba.size(), 1936U);
  struct Row {
    std::uint32_t column;
    std::uint32_t row;
    std::uint8_t alpha;
  };
  // Column 15's centre is 0.5 from the vertical segment x = 16, column 17's 1.5 (coverage 0.1).
  const Row rows[] = {
      {0, 0, 0},      // far from the stroke
      {15, 10, 255},  // centre 0.5 from the stroke
      {17, 10, 25},   // centre 1.5 from it: coverage 0.1
  };
  for (const auto& r : rows) EXPECT_EQ(alpha_at(rgba, r.column, r.row), r.alpha) << r.column << "," << r.row;
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    EXPECT_EQ(rgba[i] + rgba[i + 1] + rgba[i + 2], 0) << "pixel " << i / 4 << " is not black";
  }
}

}  // namespace
}  // namespace murmel_main
