#pragma once
// The canvas's shape rules: how a float rectangle becomes a pixel rectangle, which pixels a
// rounded rectangle, ring or line covers, and how a solid colour lands in a pixel. Coverage is
// binary and decided at the pixel centre; the GPU renderer applies the same predicates per
// fragment, so both painters agree pixel for pixel.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/vector/rasterize.h"

namespace vesk_paint::software {

// Pixels x, y, w, h; empty when w or h is 0. Right and bottom edges are taken in 64 bits, so a
// rectangle at the largest u32 cannot wrap round to the left.
struct PixelRect {
  std::uint32_t x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w == 0 || h == 0; }
  std::uint64_t right() const { return std::uint64_t{x} + w; }
  std::uint64_t bottom() const { return std::uint64_t{y} + h; }
  bool operator==(const PixelRect&) const = default;
};

// The rectangle in the vector rasteriser's form (half-open, int edges), limited to int.
vesk_vector::PixelRect to_vector_rect(PixelRect r);

// A straight-alpha RGBA8 target, row-major, stride = width.
struct PixelTarget {
  std::span<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The 4 bytes of (column, row), or null when they lie outside the buffer.
  std::uint8_t* at(std::uint32_t column, std::uint32_t row) const;
};

// floor/ceil of the edges limited to the target; NaN counts as 0.
PixelRect snap_rect(float x, float y, float w, float h, std::uint32_t width, std::uint32_t height);
// An op's dirty rectangle from its float bounds (left, top, right, bottom): grown by 4 pixels on
// every side for the pixels an edge rule may still touch, snapped outwards, limited to the target.
PixelRect dirty_rect(float left, float top, float right, float bottom, std::uint32_t width, std::uint32_t height);
// The overlap with the clip when one is in force; an empty overlap is (0, 0, 0, 0).
PixelRect clip_rect(PixelRect rect, std::optional<PixelRect> clip);

// Source-over of a packed straight colour (R in the low byte) into one pixel. It is the vector
// rasteriser's pixel write at full coverage: one rule for every solid write of the canvas.
void source_over(std::uint8_t* pixel, std::uint32_t packed);
// Stores an opaque colour as is, blends any other by source-over.
void write_pixel(std::uint8_t* pixel, std::uint32_t packed);
void span_fill(const PixelTarget& target, PixelRect rect, std::uint32_t packed);

// The right and bottom edges are inside.
bool point_in_round_rect(float px, float py, float x, float y, float w, float h, float radius);
// max(radius, 0), then limited to half of each side.
float clamp_radius(float radius, float w, float h);
void fill_round_rect(const PixelTarget& target, std::uint32_t packed, std::optional<PixelRect> clip, float x, float y,
                     float w, float h, float radius);
// Every pixel fill_round_rect covers, as (column, row): the clipped snapped rectangle, and with a
// clamped radius above half a pixel only the centres inside the rounded shape. Fills with another
// colour source (gradients) walk the same pixels.
template <class Visit>
void for_each_round_rect_pixel(const PixelTarget& target, std::optional<PixelRect> clip, float x, float y, float w,
                               float h, float radius, Visit&& visit) {
  if (!(w > 0.0f) || !(h > 0.0f)) return;
  const float r = clamp_radius(radius, w, h);
  const PixelRect rect = clip_rect(snap_rect(x, y, w, h, target.width, target.height), clip);
  const bool rounded = r > 0.5f;
  for (std::uint64_t row = rect.y; row < rect.bottom(); ++row) {
    const float py = static_cast<float>(row) + 0.5f;
    for (std::uint64_t column = rect.x; column < rect.right(); ++column) {
      if (rounded && !point_in_round_rect(static_cast<float>(column) + 0.5f, py, x, y, w, h, r)) continue;
      visit(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row));
    }
  }
}

// The band of integer width t (at least 1) inside the snapped rectangle, painted where it meets
// the clipped one.
void fill_square_ring(const PixelTarget& target, std::uint32_t packed, PixelRect snapped, PixelRect clipped,
                      std::uint32_t t);

// A rounded rectangle in floats.
struct RoundRect {
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f, radius = 0.0f;
  bool contains(float px, float py) const { return point_in_round_rect(px, py, x, y, w, h, radius); }
};
// Centres inside `outer` and not inside `inner` (when there is one), over the pixel bounds.
void fill_rounded_ring(const PixelTarget& target, std::uint32_t packed, PixelRect bounds, const RoundRect& outer,
                       std::optional<RoundRect> inner);

// The target's bytes of the rectangle, row by row (rows outside the buffer left out).
std::vector<std::uint8_t> copy_rect_bytes(const PixelTarget& target, PixelRect rect);

// The Chebyshev distance from p to the segment a–b.
float linf_distance_to_segment(float px, float py, float ax, float ay, float bx, float by);

}  // namespace vesk_paint::software
