/*
 * Blurs premultiplied float pixels with three successive box averages, whose widths come from
 * sigma, run over the rows and then the columns of a buffer. Byte pixels enter through a step that
 * clips the requested rectangle and premultiplies it, giving a region from which the two
 * tilt-shift levels are made. No state outlives a call: one blur allocates its scratch lines once
 * and reuses them for all its passes. The blur rejects empty buffers and unusable sigmas first, so
 * the line filter can count on at least one pixel.
 */
#include "framework/ui/paint/blur.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "framework/base/fatal.h"
#include "framework/base/saturating.h"

namespace vesk_ui {
namespace {

BlurPixel operator+(BlurPixel p, BlurPixel q) { return {p.r + q.r, p.g + q.g, p.b + q.b, p.a + q.a}; }
BlurPixel operator-(BlurPixel p, BlurPixel q) { return {p.r - q.r, p.g - q.g, p.b - q.b, p.a - q.a}; }
BlurPixel operator*(BlurPixel p, float k) { return {p.r * k, p.g * k, p.b * k, p.a * k}; }

// One box pass over a line of n pixels. Reads come from `scratch` (a copy of the line),
// so the writes never feed the running sum; reads past either end repeat the end pixel, which keeps
// a constant line constant.
void box_line(BlurPixel* line, std::size_t n, std::uint32_t radius, BlurPixel* scratch) {
  std::copy(line, line + n, scratch);
  // Needs n of at least 1: an empty line has no end pixel to repeat.
  const auto at = [&](std::ptrdiff_t i) {
    return scratch[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, static_cast<std::ptrdiff_t>(n) - 1))];
  };
  const auto r = static_cast<std::ptrdiff_t>(radius);
  BlurPixel sum;
  for (std::ptrdiff_t i = -r; i <= r; ++i) sum = sum + at(i);
  const float weight = 1.0f / static_cast<float>(2 * r + 1);
  for (std::ptrdiff_t j = 0; j < static_cast<std::ptrdiff_t>(n); ++j) {
    line[j] = sum * weight;
    // Slides the window on by one pixel; in that example 18 + 0 - 9 = 9, and the line comes out as
    // about 6, 3, 0.
    sum = sum + at(j + r + 1) - at(j - r);
  }
}

}  // namespace

// For sigma 2, ideal is sqrt(17), about 4.1, so wl drops from 4 to the odd 3 and wu is 5; m_ideal
// is -24 / -16 = 1.5, which rounds to 2, giving widths 3, 3, 5. Odd widths reach equally far to
// both sides of a pixel.
BoxWidths gaussian_box_sizes(float sigma) {
  const float ideal = std::sqrt(12.0f * sigma * sigma / 3.0f + 1.0f);
  std::uint32_t wl = vesk::saturating_cast<std::uint32_t>(std::floor(ideal));
  if (wl % 2 == 0) wl = wl == 0 ? 0 : wl - 1;
  if (wl < 2) wl = 1;
  // Saturating too: near the largest width, wrapping would turn a huge blur into none.
  const std::uint32_t wu = wl > UINT32_MAX - 2 ? UINT32_MAX : wl + 2;
  const float fl = static_cast<float>(wl);
  const float m_ideal = (12.0f * sigma * sigma - 3.0f * fl * fl - 12.0f * fl - 9.0f) / (-4.0f * fl - 4.0f);
  const std::uint32_t m = vesk::saturating_cast<std::uint32_t>(std::round(m_ideal));
  BoxWidths out;
  for (std::uint32_t i = 0; i < 3; ++i) out.widths[i] = i < m ? wl : wu;
  return out;
}

float blur_within_target(float sigma, std::uint32_t width, std::uint32_t height) {
  // The negated test also catches NaN, while an infinite sigma goes on and is cut to the larger
  // side.
  if (!(sigma > 0.0f)) return sigma;
  return std::min(sigma, static_cast<float>(std::max({width, height, 1u})));
}

void blur_premul(std::span<BlurPixel> buffer, std::uint32_t width, std::uint32_t height, float sigma) {
  if (buffer.size() != static_cast<std::size_t>(width) * height) {
    vesk::fatal("blur_premul: buffer is not width x height");
  }
  if (!std::isfinite(sigma) || sigma <= 0.0f || buffer.empty()) return;
  // Two scratch lines for the whole call: the line copy the filter reads from and the column.
  std::vector<BlurPixel> scratch(std::max(width, height));
  std::vector<BlurPixel> column(height);
  const BoxWidths boxes = gaussian_box_sizes(sigma);
  for (const std::uint32_t box : boxes.widths) {
    const std::uint32_t radius = (box - 1) / 2;
    // A box of width 1 would average each pixel with itself alone.
    if (radius == 0) continue;
    for (std::uint32_t y = 0; y < height; ++y) {
      box_line(buffer.data() + static_cast<std::size_t>(y) * width, width, radius, scratch.data());
    }
    for (std::uint32_t x = 0; x < width; ++x) {
      // Gathering the column into contiguous memory first keeps the filter's walk cache-friendly.
      for (std::uint32_t y = 0; y < height; ++y) column[y] = buffer[static_cast<std::size_t>(y) * width + x];
      box_line(column.data(), height, radius, scratch.data());
      for (std::uint32_t y = 0; y < height; ++y) buffer[static_cast<std::size_t>(y) * width + x] = column[y];
    }
  }
}

std::optional<BlurRegion> blur_region_extract(std::span<const std::uint8_t> rgba, std::uint32_t stride,
                                              std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  if (stride == 0) stride = 1;
  const std::size_t rows = rgba.size() / 4 / stride;
  const std::uint32_t height = static_cast<std::uint32_t>(std::min<std::size_t>(rows, UINT32_MAX));
  BlurRegion region;
  // Clamping the origin first keeps the subtractions from wrapping: with a stride of 100, x = 90
  // and w = 20 give w = 10, and x = 150 gives w = 0.
  region.x0 = std::min(x, stride);
  region.w = std::min(w, stride - region.x0);
  region.y0 = std::min(y, height);
  region.h = std::min(h, height - region.y0);
  if (region.w == 0 || region.h == 0) return std::nullopt;
  region.pixels.reserve(static_cast<std::size_t>(region.w) * region.h);
  for (std::uint32_t row = region.y0; row < region.y0 + region.h; ++row) {
    const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(row) * stride + region.x0) * 4;
    for (std::uint32_t col = 0; col < region.w; ++col, p += 4) {
      // Only the colour is multiplied: a red of 200 with alpha 51 becomes 200 * 0.2 = 40, and
      // alpha stays 51.
      const float alpha = static_cast<float>(p[3]) / 255.0f;
      region.pixels.push_back({static_cast<float>(p[0]) * alpha, static_cast<float>(p[1]) * alpha,
                               static_cast<float>(p[2]) * alpha, static_cast<float>(p[3])});
    }
  }
  return region;
}

std::pair<std::vector<BlurPixel>, std::vector<BlurPixel>> tilt_shift_levels(const BlurRegion& region, float blur) {
  // Both levels start as copies, so a blur of 0 returns the region's pixels twice.
  std::pair<std::vector<BlurPixel>, std::vector<BlurPixel>> levels{region.pixels, region.pixels};
  blur_premul(levels.first, region.w, region.h, 0.5f * blur);
  blur_premul(levels.second, region.w, region.h, 1.0f * blur);
  return levels;
}

}  // namespace vesk_ui
