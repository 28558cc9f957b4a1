#include "framework/app/surface_frame/retained_raster.h"

#include <algorithm>
#include <bit>
#include <cstdint>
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

// A damage rectangle cut to the buffers, as unsigned edges.
struct Area {
  std::size_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

Area clamped(PixelDamage area, std::uint32_t width, std::uint32_t height) {
  const auto cut = [](std::int32_t v, std::uint32_t limit) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(v, 0, limit));
  };
  return {cut(area.x0, width), cut(area.y0, height), cut(area.x1, width), cut(area.y1, height)};
}

}  // namespace

bool same_raster_key(const RasterKey& a, const RasterKey& b) {
  return a.background == b.background && a.text_context_revision == b.text_context_revision &&
         a.image_revision == b.image_revision && a.pixel_width == b.pixel_width && a.pixel_height == b.pixel_height &&
         std::bit_cast<std::uint32_t>(a.scale) == std::bit_cast<std::uint32_t>(b.scale);
}

PixelDamage damage_between(std::span<const std::uint8_t> previous, std::span<const std::uint8_t> current,
                           std::uint32_t width, std::uint32_t height) {
  return damage_within(previous, current, width, height,
                       PixelDamage{0, 0, static_cast<std::int32_t>(std::min<std::uint32_t>(width, INT32_MAX)),
                                   static_cast<std::int32_t>(std::min<std::uint32_t>(height, INT32_MAX))});
}

PixelDamage damage_within(std::span<const std::uint8_t> previous, std::span<const std::uint8_t> current,
                          std::uint32_t width, std::uint32_t height, PixelDamage area) {
  const Area a = clamped(area, width, height);
  if (a.x0 >= a.x1 || a.y0 >= a.y1) return {};
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  const std::size_t span_bytes = (a.x1 - a.x0) * 4;
  const auto row_equal = [&](std::size_t row) {
    const std::size_t at = row * row_bytes + a.x0 * 4;
    return std::memcmp(previous.data() + at, current.data() + at, span_bytes) == 0;
  };
  std::size_t top = a.y0;
  while (top < a.y1 && row_equal(top)) ++top;
  if (top == a.y1) return {};
  std::size_t end_row = a.y1;
  while (end_row > top && row_equal(end_row - 1)) --end_row;
  std::size_t first = a.x1;
  std::size_t last = a.x0;
  for (std::size_t row = top; row < end_row; ++row) {
    const std::size_t base = row * width;
    std::size_t left = a.x0;
    while (left < first && pixel_at(previous, base + left) == pixel_at(current, base + left)) ++left;
    if (left == a.x1) continue;
    first = std::min(first, left);
    std::size_t right = a.x1 - 1;
    while (right > last && pixel_at(previous, base + right) == pixel_at(current, base + right)) --right;
    last = std::max(last, right);
  }
  return PixelDamage{static_cast<std::int32_t>(first), static_cast<std::int32_t>(top),
                     static_cast<std::int32_t>(last + 1), static_cast<std::int32_t>(end_row)};
}

void copy_area(std::span<const std::uint8_t> from, std::span<std::uint8_t> to, std::uint32_t width,
               std::uint32_t height, PixelDamage area) {
  const Area a = clamped(area, width, height);
  if (a.x0 >= a.x1 || a.y0 >= a.y1) return;
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  for (std::size_t row = a.y0; row < a.y1; ++row) {
    const std::size_t at = row * row_bytes + a.x0 * 4;
    std::memcpy(to.data() + at, from.data() + at, (a.x1 - a.x0) * 4);
  }
}

std::uint64_t count_nonzero_within(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                                   PixelDamage area) {
  const Area a = clamped(area, width, height);
  std::uint64_t count = 0;
  for (std::size_t row = a.y0; row < a.y1; ++row) {
    for (std::size_t column = a.x0; column < a.x1; ++column) count += pixel_at(pixels, row * width + column) != 0 ? 1 : 0;
  }
  return count;
}

std::uint64_t digest_prefix(const std::array<std::uint8_t, 32>& hash) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(hash[i]) << (8 * i);
  return value;
}

std::vector<vesk_identity::ByteRange> area_rows(std::uint32_t width, std::uint32_t height,
                                                           PixelDamage area) {
  const Area a = clamped(area, width, height);
  std::vector<vesk_identity::ByteRange> rows;
  if (a.x0 >= a.x1) return rows;
  for (std::size_t row = a.y0; row < a.y1; ++row) {
    rows.push_back({(row * width + a.x0) * 4, (row * width + a.x1) * 4});
  }
  return rows;
}

void fill_pixels(std::span<std::uint8_t> pixels, std::uint32_t packed) {
  std::array<std::uint8_t, 4> bytes{};
  for (std::size_t c = 0; c < 4; ++c) bytes[c] = static_cast<std::uint8_t>(packed >> (8 * c));
  for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) std::memcpy(pixels.data() + i, bytes.data(), 4);
}

}  // namespace vesk_app
