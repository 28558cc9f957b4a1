#pragma once
// An integer rectangle in device pixels of a surface: x to the right, y down, high edges
// exclusive. Empty when x0 >= x1 or y0 >= y1.
#include <array>
#include <cstdint>

namespace vesk_render {

struct PixelRect {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  bool operator==(const PixelRect&) const = default;
};

// The edges x0, y0, x1, y1 as floats, the form an instance's rectangle takes.
inline std::array<float, 4> float_rect(PixelRect r) {
  return {static_cast<float>(r.x0), static_cast<float>(r.y0), static_cast<float>(r.x1), static_cast<float>(r.y1)};
}

}  // namespace vesk_render
