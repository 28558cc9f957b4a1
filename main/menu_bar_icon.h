#pragma once
// The menu-bar item's icon: a black stroke on transparent pixels, used as a template image, so
// only its alpha matters.
#include <cstdint>
#include <vector>

namespace murmel_main {

inline constexpr std::uint32_t kMenuBarIconSize = 22;

// The alpha of a pixel whose centre is `distance` points from the stroke: a stroke about 3.2
// points wide with a soft edge about one point wide.
std::uint8_t menu_bar_icon_alpha(float distance);

// kMenuBarIconSize² RGBA pixels, row by row from the top.
std::vector<std::uint8_t> draw_menu_bar_icon();

}  // namespace murmel_main
