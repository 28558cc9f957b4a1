/*
 * Turns a region in points into a pixel rectangle, and writes the presented frame or such a
 * rectangle as a PNG. The two steps meet only in CaptureRect: the first needs the surface's
 * measurements and no pixels, the second reads pixels through the store, which caches them between
 * captures.
 */
#include "framework/app/capture/surface_capture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/base/saturating.h"

namespace vesk_app {

namespace {

// An edge already floored or ceiled, clamped to [0, extent].
std::uint32_t clamped_edge(double scaled, std::uint32_t extent) {
  // Clamping comes before the cast, so a negative edge becomes 0 and an infinite one becomes the
  // extent.
  const double clamped = std::min(std::max(scaled, 0.0), static_cast<double>(extent));
  return vesk::saturating_cast<std::uint32_t>(clamped);
}

}  // namespace

std::expected<CaptureRect, std::string> capture_region_to_pixels(const vesk_host_services::Region& region,
                                                                 const CaptureSurface& surface) {
  // Written as a negated comparison so that a NaN width is refused too; it also keeps the division
  // below from dividing by zero.
  if (!(surface.logical_width > 0.0F) || surface.frame_count == 0) {
    return std::unexpected(std::string("nothing has been presented yet"));
  }
  const bool finite = std::isfinite(region.x) && std::isfinite(region.y) && std::isfinite(region.width) &&
                      std::isfinite(region.height);
  if (!finite || region.width <= 0.0 || region.height <= 0.0) {
    return std::unexpected(std::string("the capture region has no area"));
  }
  // One factor, taken from the widths, serves both axes. At 1.5 pixels per point, x 1 and width 1
  // give the edges floor(1.5) = 1 and ceil(3) = 3, so partly covered pixels are included.
  const double k = static_cast<double>(surface.pixels.width) / static_cast<double>(surface.logical_width);
  const std::uint32_t x0 = clamped_edge(std::floor(k * region.x), surface.pixels.width);
  const std::uint32_t x1 = clamped_edge(std::ceil(k * (region.x + region.width)), surface.pixels.width);
  const std::uint32_t y0 = clamped_edge(std::floor(k * region.y), surface.pixels.height);
  const std::uint32_t y1 = clamped_edge(std::ceil(k * (region.y + region.height)), surface.pixels.height);
  // A region wholly past one side has both its edges clamped to the same value, which shows here
  // as an empty span.
  if (x0 >= x1 || y0 >= y1) return std::unexpected(std::string("the capture region lies outside the surface"));
  return CaptureRect{x0, y0, x1 - x0, y1 - y0};
}

std::expected<CaptureResult, std::string> capture_primary_surface(PresentedFrameStore& store,
                                                                  const std::optional<CaptureRect>& region,
                                                                  const PresentedPixelSource& source) {
  if (store.pixel_source == 0 || !source) return std::unexpected(std::string("nothing has been presented yet"));
  if (store.pixels.empty()) {
    // A failed read returns before the store is touched, so its pixels stay empty and the next
    // capture asks again.
    auto pixels = source();
    if (!pixels) return std::unexpected(pixels.error());
    store.pixels = *std::move(pixels);
  }
  const CaptureRect rect = region.value_or(CaptureRect{0, 0, store.size.width, store.size.height});
  // 64-bit offsets: u32 coordinates and widths cannot overflow them, so only the end is checked.
  const std::uint64_t row_bytes = std::uint64_t{rect.width} * 4;
  std::vector<std::uint8_t> rows;
  // Capped by the pixels at hand, so an oversized rectangle does not reserve memory for rows that
  // the loop will refuse.
  rows.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(row_bytes * rect.height, store.pixels.size())));
  for (std::uint64_t r = 0; r < rect.height; ++r) {
    const std::uint64_t start = 4 * (std::uint64_t{rect.x} + (std::uint64_t{rect.y} + r) * store.size.width);
    // Must come before the iterators are formed, since an iterator past the end of the vector is
    // undefined behaviour.
    if (start + row_bytes > store.pixels.size()) {
      return std::unexpected(std::string("the presented frame is smaller than its surface"));
    }
    const auto first = store.pixels.begin() + static_cast<std::ptrdiff_t>(start);
    rows.insert(rows.end(), first, first + static_cast<std::ptrdiff_t>(row_bytes));
  }
  return write_capture_png(std::move(rows), rect.width, rect.height);
}

}  // namespace vesk_app
