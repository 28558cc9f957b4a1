/*
 * Turns float shapes into runs of pixels and paints them into an RGBA8 target. A rectangle is
 * snapped outwards to whole pixels, limited to the target and optionally cut by a clip, then
 * walked row by row; for rounded shapes the span templates of the header choose the runs. The
 * solid fills all end in write_span, which checks a run against the buffer before it is blended.
 * Nothing is kept between calls except the target's pixels, so a fill must hand over each pixel
 * once, or a translucent colour would be blended twice.
 */
#include "framework/paint/software/rasterizer.h"

#include <algorithm>
#include <cmath>

#include "framework/base/saturating.h"
#include "framework/vector/pixel_blend.h"
#include "framework/vector/rasterize.h"

namespace vesk_paint::software {
namespace {

std::uint32_t limit(float edge, std::uint32_t size) {
  // Saturating first keeps a huge edge convertible, and the clamp runs in 64 bits because a u32
  // size may exceed the int range. With a size of 100, -3 gives 0 and 1e20 gives 100.
  const std::int64_t v = vesk::saturating_cast<std::int32_t>(edge);
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, size));
}

// floor of the left and top edges, ceil of the right and bottom ones, each limited to the target.
PixelRect snap_edges(float left, float top, float right, float bottom, std::uint32_t width, std::uint32_t height) {
  const std::uint32_t x0 = limit(std::floor(left), width);
  const std::uint32_t y0 = limit(std::floor(top), height);
  const std::uint32_t x1 = limit(std::ceil(right), width);
  const std::uint32_t y1 = limit(std::ceil(bottom), height);
  // Limited edges can meet or cross, so the size drops to 0 instead of wrapping. Left 1.2 and
  // right 3.1 give x 1 and width 3.
  return {x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
}

}  // namespace

vesk_vector::PixelRect to_vector_rect(PixelRect r) {
  const auto limited = [](std::uint64_t v) { return static_cast<int>(std::min<std::uint64_t>(v, INT32_MAX)); };
  return {limited(r.x), limited(r.y), limited(r.right()), limited(r.bottom())};
}

std::uint8_t* PixelTarget::at(std::uint32_t column, std::uint32_t row) const {
  const std::uint64_t offset = (std::uint64_t{row} * width + column) * 4;
  // A column past the width would alias a pixel of the next row, so it is refused separately; rows
  // are bounded by the buffer's size, not by height.
  if (column >= width || offset + 4 > pixels.size()) return nullptr;
  return pixels.data() + offset;
}

PixelRect snap_rect(float x, float y, float w, float h, std::uint32_t width, std::uint32_t height) {
  return snap_edges(x, y, x + w, y + h, width, height);
}

PixelRect dirty_rect(float left, float top, float right, float bottom, std::uint32_t width, std::uint32_t height) {
  return snap_edges(left - 4.0f, top - 4.0f, right + 4.0f, bottom + 4.0f, width, height);
}

PixelRect clip_rect(PixelRect rect, std::optional<PixelRect> clip) {
  if (!clip) return rect;
  const std::uint64_t x0 = std::max(rect.x, clip->x);
  const std::uint64_t y0 = std::max(rect.y, clip->y);
  const std::uint64_t x1 = std::min(rect.right(), clip->right());
  const std::uint64_t y1 = std::min(rect.bottom(), clip->bottom());
  // Must come before the unsigned subtractions below, which would wrap for rectangles that do not
  // meet.
  if (x1 <= x0 || y1 <= y0) return {};
  return {static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0), static_cast<std::uint32_t>(x1 - x0),
          static_cast<std::uint32_t>(y1 - y0)};
}

void source_over(std::uint8_t* pixel, std::uint32_t packed) {
  const vesk_vector::SolidSource source = vesk_vector::SolidSource::make(vesk_vector::unpack_rgba8(packed), 1.0f);
  if (!source.skipped()) source.over(pixel);
}

void write_pixel(std::uint8_t* pixel, std::uint32_t packed) {
  if ((packed >> 24) == 255) {
    pixel[0] = static_cast<std::uint8_t>(packed);
    pixel[1] = static_cast<std::uint8_t>(packed >> 8);
    pixel[2] = static_cast<std::uint8_t>(packed >> 16);
    pixel[3] = 255;
    return;
  }
  source_over(pixel, packed);
}

void write_span(const PixelTarget& target, std::uint32_t row, std::uint32_t x0, std::uint32_t x1, std::uint32_t packed) {
  if (x1 <= x0) return;
  std::uint8_t* first = target.at(x0, row);
  // Both ends lie in one row, so checking the first and last pixel covers the run. A run that
  // sticks out is dropped whole, not trimmed, so callers limit x1 to the target's width first.
  if (first == nullptr || target.at(x1 - 1, row) == nullptr) return;
  vesk_vector::source_over_span(first, x1 - x0, packed);
}

void span_fill(const PixelTarget& target, PixelRect rect, std::uint32_t packed) {
  const std::uint64_t right = std::min<std::uint64_t>(rect.right(), target.width);
  for (std::uint64_t row = rect.y; row < rect.bottom(); ++row) {
    if (rect.x >= right) break;
    write_span(target, static_cast<std::uint32_t>(row), rect.x, static_cast<std::uint32_t>(right), packed);
  }
}

bool point_in_round_rect(float px, float py, float x, float y, float w, float h, float radius) {
  if (px < x || py < y || px > x + w || py > y + h) return false;
  // Between the corner columns or between the corner rows the bounds test above is enough; only
  // the four corner squares need the circle.
  if ((x + radius <= px && px <= x + w - radius) || (y + radius <= py && py <= y + h - radius)) return true;
  // Picks the centre of the nearest corner's circle. For a 10 x 10 shape at (0, 0) with radius 4,
  // the point (0.5, 0.5) is measured from (4, 4): 24.5 exceeds 16, so it is outside, while (1.5,
  // 1.5) gives 12.5 and is inside.
  const float cx = px < x + radius ? x + radius : x + w - radius;
  const float cy = py < y + radius ? y + radius : y + h - radius;
  const float dx = px - cx;
  const float dy = py - cy;
  return dx * dx + dy * dy <= radius * radius;
}

float clamp_radius(float radius, float w, float h) {
  return std::min(std::min(std::max(radius, 0.0f), w / 2.0f), h / 2.0f);
}

void fill_round_rect(const PixelTarget& target, std::uint32_t packed, std::optional<PixelRect> clip, float x, float y,
                     float w, float h, float radius) {
  for_each_round_rect_span(target, clip, x, y, w, h, radius,
                           [&](std::uint32_t row, std::uint32_t x0, std::uint32_t x1) {
                             write_span(target, row, x0, x1, packed);
                           });
}

void fill_square_ring(const PixelTarget& target, std::uint32_t packed, PixelRect snapped, PixelRect clipped,
                      std::uint32_t t) {
  // Signed: a band wider than the rectangle covers all of it.
  const std::int64_t x0 = snapped.x, y0 = snapped.y, x1 = snapped.right(), y1 = snapped.bottom(), band = t;
  const auto left = static_cast<std::int64_t>(clipped.x), right = static_cast<std::int64_t>(clipped.right());
  for (std::uint64_t row = clipped.y; row < clipped.bottom(); ++row) {
    const auto r = static_cast<std::int64_t>(row);
    // With rows 10 to 19 (y1 is 20) and a band of 2, rows 10, 11, 18 and 19 are painted across.
    const bool edge_row = r < y0 + band || r + band >= y1;
    const auto row32 = static_cast<std::uint32_t>(row);
    if (edge_row) {
      write_span(target, row32, static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(right), packed);
      continue;
    }
    // The left band is the columns below x0 + t, the right one those from x1 - t on.
    const std::int64_t left_end = std::min(right, x0 + band), right_start = std::max(left, x1 - band);
    // Bands that touch or overlap become one run, so shared columns blend once: columns 0 to 4
    // with a band of 3 give left_end 3 and right_start 2.
    if (left_end >= right_start) {
      write_span(target, row32, static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(right), packed);
      continue;
    }
    if (left_end > left) {
      write_span(target, row32, static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(left_end), packed);
    }
    if (right > right_start) {
      write_span(target, row32, static_cast<std::uint32_t>(right_start), static_cast<std::uint32_t>(right), packed);
    }
  }
}

void fill_rounded_ring(const PixelTarget& target, std::uint32_t packed, PixelRect bounds, const RoundRect& outer,
                       std::optional<RoundRect> inner) {
  // Both rounded rectangles are convex: per row the outer's centres are one interval and the
  // inner's centres inside it another, so the ring is at most two spans a row.
  const auto in_outer = [&](float px, float py) { return outer.contains(px, py); };
  for_each_convex_row_span(bounds, in_outer, [&](std::uint32_t row, std::uint32_t from, std::uint32_t to) {
    if (!inner) {
      write_span(target, row, from, to, packed);
      return;
    }
    const float py = static_cast<float>(row) + 0.5f;
    // Narrows the outer run from both ends to the inner shape's centres. A run 2 to 12 with a hole
    // 4 to 10 leaves 2 to 4 and 10 to 12; a side without pixels is an empty run, which write_span
    // ignores.
    std::uint32_t hole_from = from, hole_to = to;
    while (hole_from < hole_to && !inner->contains(static_cast<float>(hole_from) + 0.5f, py)) ++hole_from;
    while (hole_to > hole_from && !inner->contains(static_cast<float>(hole_to - 1) + 0.5f, py)) --hole_to;
    if (hole_from >= hole_to) {
      write_span(target, row, from, to, packed);
      return;
    }
    write_span(target, row, from, hole_from, packed);
    write_span(target, row, hole_to, to, packed);
  });
}

std::vector<std::uint8_t> copy_rect_bytes(const PixelTarget& target, PixelRect rect) {
  std::vector<std::uint8_t> bytes;
  if (rect.empty()) return bytes;
  bytes.reserve(std::size_t{rect.w} * rect.h * 4);
  for (std::uint64_t row = rect.y; row < rect.bottom(); ++row) {
    const std::uint8_t* from = target.at(rect.x, static_cast<std::uint32_t>(row));
    // Stops at the first row that does not fit, so the result can be shorter than w x h x 4 bytes;
    // a rectangle wider than the target gives none.
    if (from == nullptr || rect.right() > target.width) break;
    bytes.insert(bytes.end(), from, from + std::size_t{rect.w} * 4);
  }
  return bytes;
}

float linf_distance_to_segment(float px, float py, float ax, float ay, float bx, float by) {
  const float u = ax - px, v = ay - py, du = bx - ax, dv = by - ay;
  // The larger of two absolute linear functions is convex and piecewise linear in t, so its
  // minimum is at an end of the segment, where one term is zero, or where both are equal in size.
  // The four candidates below are those inner points.
  const auto distance = [&](float t) { return std::max(std::fabs(u + du * t), std::fabs(v + dv * t)); };
  float best = std::min(distance(0.0f), distance(1.0f));
  const auto candidate = [&](float numerator, float denominator) {
    // A term that does not change along the segment has no crossing to solve for; for a segment of
    // zero length the end distances stand.
    if (!(std::fabs(denominator) > 1e-12f)) return;
    const float t = numerator / denominator;
    if (t >= 0.0f && t <= 1.0f) best = std::min(best, distance(t));
  };
  candidate(-u, du);
  candidate(-v, dv);
  // From (0, 0) to the segment (4, 0)–(0, 4) both ends are 4 away, but here t is -4 / -8 = 0.5,
  // where both terms are 2.
  candidate(v - u, du - dv);
  candidate(-(u + v), du + dv);
  return best;
}

}  // namespace vesk_paint::software
