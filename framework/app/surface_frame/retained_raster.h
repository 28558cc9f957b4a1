#pragma once
// The CPU raster a window keeps between frames: what its pixels were last drawn from, and the
// pieces a redraw reports with: the damage rectangle between the previous pixels and the new, the
// count of pixels that are not 0, and the pixel digest.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/identity/blake3_tree.h"

namespace vesk_app {

// What the canvas pixels were last drawn from; a redraw is needed when any field differs.
struct RasterKey {
  std::array<float, 4> background{};
  std::uint64_t text_context_revision = 0;
  std::uint64_t image_revision = 0;
  std::uint32_t pixel_width = 0;
  std::uint32_t pixel_height = 0;
  float scale = 1.0F;
};

// Every field equal, floats exactly (NaN never equal) except the scale, which is compared bit for
// bit so that a NaN scale still matches itself.
bool same_raster_key(const RasterKey& a, const RasterKey& b);

// A pixel rectangle, x1 and y1 exclusive; all zero when nothing changed.
struct PixelDamage {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool operator==(const PixelDamage&) const = default;
};

// The smallest rectangle holding every pixel that differs between two RGBA8 buffers of
// width x height: rows from the top and the bottom first, then columns over the rows between.
PixelDamage damage_between(std::span<const std::uint8_t> previous, std::span<const std::uint8_t> current,
                           std::uint32_t width, std::uint32_t height);
// The same, looking only inside `area` (clamped to the buffers): for pixels known to be equal
// everywhere else.
PixelDamage damage_within(std::span<const std::uint8_t> previous, std::span<const std::uint8_t> current,
                          std::uint32_t width, std::uint32_t height, PixelDamage area);

// The rectangle's pixels of `from` copied into `to` (both width x height RGBA8).
void copy_area(std::span<const std::uint8_t> from, std::span<std::uint8_t> to, std::uint32_t width,
               std::uint32_t height, PixelDamage area);

// Pixels whose packed value is not 0 inside `area` (clamped to the width x height buffer).
std::uint64_t count_nonzero_within(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                                   PixelDamage area);

// The pixel digest: the first 8 bytes of a buffer's 32-byte BLAKE3 hash, little-endian.
std::uint64_t digest_prefix(const std::array<std::uint8_t, 32>& hash);
// The byte ranges of the area's rows in a width x height RGBA8 buffer (clamped to it).
std::vector<vesk_identity::ByteRange> area_rows(std::uint32_t width, std::uint32_t height, PixelDamage area);

// Every pixel set to the packed value (red in the low byte).
void fill_pixels(std::span<std::uint8_t> pixels, std::uint32_t packed);

}  // namespace vesk_app
