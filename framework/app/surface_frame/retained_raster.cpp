#include "framework/app/surface_frame/retained_raster.h"

#include <bit>
#include <cstring>
#include <limits>
#include <string_view>

#include "framework/identity/blake3_hash.h"

namespace vesk_app {
namespace {

std::uint32_t pixel_at(std::span<const std::uint8_t> pixels, std::size_t index) {
  std::uint32_t value = 0;
  std::memcpy(&value, pixels.data() + index * 4, 4);
  return value;
}

}  // namespace

bool same_raster_key(const RasterKey& a, const RasterKey& b) {
  return a.background == b.background && a.text_context_revision == b.text_context_revision &&
         a.image_revision == b.image_revision && a.pixel_width == b.pixel_width && a.pixel_height == b.pixel_height &&
         std::bit_cast<std::uint32_t>(a.scale) == std::bit_cast<std::uint32_t>(b.scale);
}

PixelDamage damage_between(std::span<const std::uint8_t> previous, std::span<const std::uint8_t> current,
                           std::uint32_t width, std::uint32_t height) {
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  const auto row_equal = [&](std::size_t row) {
    return std::memcmp(previous.data() + row * row_bytes, current.data() + row * row_bytes, row_bytes) == 0;
  };
  std::size_t top = 0;
  while (top < height && row_equal(top)) ++top;
  if (top == height) return {};
  std::size_t bottom = 0;
  while (bottom < height - top && row_equal(height - 1 - bottom)) ++bottom;
  const std::size_t end_row = height - bottom;
  std::size_t first = width;
  std::size_t last = 0;
  for (std::size_t row = top; row < end_row; ++row) {
    const std::size_t base = row * width;
    std::size_t left = 0;
    while (left < first && pixel_at(previous, base + left) == pixel_at(current, base + left)) ++left;
    if (left == width) continue;
    first = std::min(first, left);
    std::size_t right = width - 1;
    while (right > last && pixel_at(previous, base + right) == pixel_at(current, base + right)) --right;
    last = std::max(last, right);
  }
  return PixelDamage{static_cast<std::int32_t>(first), static_cast<std::int32_t>(top),
                     static_cast<std::int32_t>(last + 1), static_cast<std::int32_t>(end_row)};
}

std::uint32_t count_nonzero_pixels(std::span<const std::uint8_t> pixels) {
  std::uint64_t count = 0;
  for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) count += pixel_at(pixels, i / 4) != 0 ? 1 : 0;
  return count > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                           : static_cast<std::uint32_t>(count);
}

std::uint64_t pixel_digest(std::span<const std::uint8_t> pixels) {
  const vesk_identity::Blake3Digest digest = vesk_identity::blake3_digest(
      std::string_view(reinterpret_cast<const char*>(pixels.data()), pixels.size()));
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(digest[i]) << (8 * i);
  return value;
}

void fill_pixels(std::span<std::uint8_t> pixels, std::uint32_t packed) {
  std::array<std::uint8_t, 4> bytes{};
  for (std::size_t c = 0; c < 4; ++c) bytes[c] = static_cast<std::uint8_t>(packed >> (8 * c));
  for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) std::memcpy(pixels.data() + i, bytes.data(), 4);
}

}  // namespace vesk_app
