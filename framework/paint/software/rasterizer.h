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
// write_pixel over the columns x0 .. x1 (end excluded) of one row; nothing when they leave the buffer.
void write_span(const PixelTarget& target, std::uint32_t row, std::uint32_t x0, std::uint32_t x1, std::uint32_t packed);

// The right and bottom edges are inside.
bool point_in_round_rect(float px, float py, float x, float y, float w, float h, float radius);
// max(radius, 0), then limited to half of each side.
float clamp_radius(float radius, float w, float h);
void fill_round_rect(const PixelTarget& target, std::uint32_t packed, std::optional<PixelRect> clip, float x, float y,
                     float w, float h, float radius);
// Every run of pixels fill_round_rect covers, as (row, first column, end column): the clipped
// snapped rectangle, and with a clamped radius above half a pixel only the centres inside the
// rounded shape. Only the centres beside the corners are tested one by one; the straight middle of
// a row is one run. Fills with another colour source (gradients) walk the same pixels.
template <class VisitSpan>
void for_each_round_rect_span(const PixelTarget& target, std::optional<PixelRect> clip, float x, float y, float w,
                              float h, float radius, VisitSpan&& visit) {
  if (!(w > 0.0f) || !(h > 0.0f)) return;
  const float r = clamp_radius(radius, w, h);
  const PixelRect rect = clip_rect(snap_rect(x, y, w, h, target.width, target.height), clip);
  if (rect.empty()) return;
  const auto x0 = static_cast<std::uint32_t>(rect.x), x1 = static_cast<std::uint32_t>(rect.right());
  if (!(r > 0.5f)) {
    for (std::uint64_t row = rect.y; row < rect.bottom(); ++row) visit(static_cast<std::uint32_t>(row), x0, x1);
    return;
  }
  const float band_left = x + r, band_right = x + w - r;
  const auto centre = [](std::uint64_t column) { return static_cast<float>(column) + 0.5f; };
  // Centres grow with the column, so a test of a centre against a fixed edge changes its answer
  // at most once along a row: the last column of [from, to) that still passes is found by halving.
  const auto last_passing = [](std::uint64_t from, std::uint64_t to, auto&& passes) {
    while (to - from > 1) {
      const std::uint64_t mid = from + (to - from) / 2;
      if (passes(mid)) {
        from = mid;
      } else {
        to = mid;
      }
    }
    return from;
  };
  for (std::uint64_t row = rect.y; row < rect.bottom(); ++row) {
    const float py = static_cast<float>(row) + 0.5f;
    const bool row_inside = !(py < y || py > y + h);
    const auto row32 = static_cast<std::uint32_t>(row);
    if (row_inside && y + r <= py && py <= y + h - r) {
      // A row beside the straight sides: the shape test reduces to the left and right edges, so
      // the row is the one run of centres between them.
      const auto left_of = [&](std::uint64_t column) { return centre(column) < x; };
      const auto within_right = [&](std::uint64_t column) { return !(centre(column) > x + w); };
      std::uint64_t from = x0;
      if (left_of(from)) {
        from = last_passing(from, x1, left_of) + 1;
      }
      if (from < x1 && within_right(from)) {
        visit(row32, static_cast<std::uint32_t>(from),
              static_cast<std::uint32_t>(last_passing(from, x1, within_right) + 1));
      }
      continue;
    }
    std::uint64_t run_start = 0;
    bool in_run = false;
    for (std::uint64_t column = x0; column < x1; ++column) {
      const float px = centre(column);
      bool inside = false;
      std::uint64_t last = column;
      if (band_left <= px && px <= band_right) {
        // Inside the straight middle every centre answers as the row does: skip to its end.
        inside = row_inside;
        last = last_passing(column, x1, [&](std::uint64_t c) { return centre(c) <= band_right; });
      } else {
        inside = point_in_round_rect(px, py, x, y, w, h, r);
      }
      if (inside && !in_run) run_start = column, in_run = true;
      if (!inside && in_run) {
        visit(row32, static_cast<std::uint32_t>(run_start), static_cast<std::uint32_t>(column));
        in_run = false;
      }
      column = last;
    }
    if (in_run) visit(row32, static_cast<std::uint32_t>(run_start), x1);
  }
}

// The same pixels one by one, as (column, row).
template <class Visit>
void for_each_round_rect_pixel(const PixelTarget& target, std::optional<PixelRect> clip, float x, float y, float w,
                               float h, float radius, Visit&& visit) {
  for_each_round_rect_span(target, clip, x, y, w, h, radius, [&](std::uint32_t row, std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t column = from; column < to; ++column) visit(column, row);
  });
}

// The band of integer width t (at least 1) inside the snapped rectangle, painted where it meets
// the clipped one.
void fill_square_ring(const PixelTarget& target, std::uint32_t packed, PixelRect snapped, PixelRect clipped,
                      std::uint32_t t);

// Per row of `rect`, the columns whose centres satisfy `inside(px, py)`, for a predicate whose
// inside set along any row is one interval (a convex shape tested at pixel centres): the first
// and last inside centres are found from either end, and visit(row, from, to) gets what lies
// between, `to` excluded. Rows with no inside centre are skipped.
template <class Inside, class VisitSpan>
void for_each_convex_row_span(PixelRect rect, Inside&& inside, VisitSpan&& visit) {
  for (std::uint64_t row = rect.y; row < rect.bottom(); ++row) {
    const float py = static_cast<float>(row) + 0.5f;
    std::uint64_t from = rect.x, to = rect.right();
    while (from < to && !inside(static_cast<float>(from) + 0.5f, py)) ++from;
    while (to > from && !inside(static_cast<float>(to - 1) + 0.5f, py)) --to;
    if (from < to) {
      visit(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to));
    }
  }
}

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
