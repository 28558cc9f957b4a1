/*
 * Intersects, joins and rounds pixel rectangles one edge at a time, so nothing here reorders edges
 * that come in inverted.
 */
#include "framework/gpu_render/target_regions.h"

#include <algorithm>
#include <cmath>

namespace vesk_render {

namespace {

// NaN is caught first because `std::clamp` would pass it through and its conversion to an integer
// is undefined.
std::int32_t to_pixel(float v) {
  if (std::isnan(v)) return 0;
  return static_cast<std::int32_t>(std::clamp(v, -10'000'000.0f, 10'000'000.0f));
}

}  // namespace

// For x spans 0..4 and 6..9 this gives 6..4, which `overlap` turns into none.
PixelRect intersect_rects(PixelRect a, PixelRect b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

std::optional<PixelRect> overlap(PixelRect a, PixelRect b) {
  const PixelRect r = intersect_rects(a, b);
  if (r.empty()) return std::nullopt;
  return r;
}

PixelRect region_union(std::span<const PixelRect> regions) {
  if (regions.empty()) return {};
  PixelRect u = regions.front();
  for (const PixelRect& r : regions.subspan(1)) {
    u = {std::min(u.x0, r.x0), std::min(u.y0, r.y0), std::max(u.x1, r.x1), std::max(u.y1, r.y1)};
  }
  return u;
}

PixelRect truncate_out(float x0, float y0, float x1, float y1) {
  return {to_pixel(std::trunc(x0)), to_pixel(std::trunc(y0)), to_pixel(std::ceil(x1)), to_pixel(std::ceil(y1))};
}

}  // namespace vesk_render
