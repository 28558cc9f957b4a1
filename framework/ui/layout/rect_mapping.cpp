#include "framework/ui/layout/rect_mapping.h"

#include <utility>

namespace vesk_ui {
namespace {

// Ordered so that a NaN second value leaves the first in front.
std::pair<float, float> ordered(float first, float second) {
  if (second < first) return {second, first};
  return {first, second};
}

}  // namespace

std::array<float, 4> map_rect(const RectMapping& mapping, const std::array<float, 4>& rect) {
  auto map_y = [&](float y) {
    const float mapped = mapping.ty + mapping.sy * y;
    return mapping.flip ? mapping.height - mapped : mapped;
  };
  const auto [x_low, x_high] = ordered(mapping.tx + mapping.sx * rect[0], mapping.tx + mapping.sx * rect[2]);
  const auto [y_low, y_high] = ordered(map_y(rect[1]), map_y(rect[3]));
  return {x_low, y_low, x_high, y_high};
}

}  // namespace vesk_ui
