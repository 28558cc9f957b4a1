/*
 * Draws the icon by distance: for each pixel centre, draw_menu_bar_icon finds the nearest of the
 * stroke's three segments, and menu_bar_icon_alpha turns that distance into alpha.
 */
#include "main/menu_bar_icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace murmel_main {
namespace {

struct Point {
  float x = 0;
  float y = 0;
};

// An open polyline, y growing downwards.
constexpr std::array<Point, 4> kStroke = {{{5, 18}, {11, 4}, {16, 4}, {16, 18}}};

float distance_to_segment(Point p, Point a, Point b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  // The projection's place along the segment, clamped so that beyond an end the distance is to
  // that end point. Two equal points would give 0/0, a NaN that the caller's check drops.
  const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0F, 1.0F);
  const float ex = p.x - (a.x + t * dx);
  const float ey = p.y - (a.y + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

std::uint8_t menu_bar_icon_alpha(float distance) {
  // Full up to a distance of 0.6 and gone from 1.6 on: 1.1 gives coverage 0.5, which is alpha 127
  // once truncated.
  const float coverage = std::clamp(1.6F - distance, 0.0F, 1.0F);
  return static_cast<std::uint8_t>(std::clamp(coverage * 255.0F, 0.0F, 255.0F));
}

std::vector<std::uint8_t> draw_menu_bar_icon() {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(std::size_t{kMenuBarIconSize} * kMenuBarIconSize * 4);
  for (std::uint32_t row = 0; row < kMenuBarIconSize; ++row) {
    for (std::uint32_t column = 0; column < kMenuBarIconSize; ++column) {
      const Point centre{static_cast<float>(column) + 0.5F, static_cast<float>(row) + 0.5F};
      float nearest = std::numeric_limits<float>::max();
      for (std::size_t i = 0; i + 1 < kStroke.size(); ++i) {
        const float d = distance_to_segment(centre, kStroke[i], kStroke[i + 1]);
        if (!std::isnan(d)) nearest = std::min(nearest, d);
      }
      rgba.insert(rgba.end(), {0, 0, 0, menu_bar_icon_alpha(nearest)});
    }
  }
  return rgba;
}

}  // namespace murmel_main
