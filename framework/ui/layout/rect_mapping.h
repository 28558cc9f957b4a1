#pragma once
// Node bounds in a host's coordinates: scaled and offset per axis, and, for hosts whose y axis
// points up, flipped within a height.
#include <array>

namespace vesk_ui {

struct RectMapping {
  float sx = 1.0F;
  float sy = 1.0F;
  float tx = 0.0F;
  float ty = 0.0F;
  float height = 0.0F;
  bool flip = false;
};

// (x0, y0, x1, y1) mapped corner by corner, then normalised to (smaller x, smaller y, larger x,
// larger y); when the second value of a pair is NaN the first counts as the smaller.
std::array<float, 4> map_rect(const RectMapping& mapping, const std::array<float, 4>& rect);

}  // namespace vesk_ui
