#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "framework/paint/software/rasterizer.h"
#include "framework/paint/software/text_painting.h"
#include "framework/vector/pixel_blend.h"

namespace vesk_paint::software {
namespace {

// The coverage blit as it was written first, one pixel at a time through the general write: the
// bytes every faster form of it must give.
void blit_coverage_reference(const PixelTarget& target, std::span<const std::uint8_t> mask, std::uint32_t mw,
                             std::uint32_t mh, std::int64_t x, std::int64_t y, vesk_math::Srgba colour,
                             std::optional<PixelRect> clip) {
  if (mask.size() < std::size_t{mw} * mh) return;
  const auto within = [](std::int64_t lo, std::int64_t hi, std::uint32_t size, std::optional<std::uint64_t> clip_lo,
                         std::optional<std::uint64_t> clip_hi) {
    lo = std::max<std::int64_t>(lo, 0);
    hi = std::min<std::int64_t>(hi, size);
    if (clip_lo) lo = std::max<std::int64_t>(lo, static_cast<std::int64_t>(*clip_lo));
    if (clip_hi) hi = std::min<std::int64_t>(hi, static_cast<std::int64_t>(*clip_hi));
    return std::array<std::int64_t, 2>{lo, std::max(lo, hi)};
  };
  const auto cs = within(x, x + mw, target.width, clip ? std::optional<std::uint64_t>(clip->x) : std::nullopt,
                         clip ? std::optional<std::uint64_t>(clip->right()) : std::nullopt);
  const auto rs = within(y, y + mh, target.height, clip ? std::optional<std::uint64_t>(clip->y) : std::nullopt,
                         clip ? std::optional<std::uint64_t>(clip->bottom()) : std::nullopt);
  const std::uint32_t packed = vesk_math::pack_rgba8(colour.r, colour.g, colour.b, colour.a);
  for (std::int64_t row = rs[0]; row < rs[1]; ++row) {
    if (cs[1] <= cs[0]) continue;
    // A row is drawn only where its last pixel lies in the buffer too.
    std::uint8_t* out = target.at(static_cast<std::uint32_t>(cs[0]), static_cast<std::uint32_t>(row));
    if (out == nullptr || target.at(static_cast<std::uint32_t>(cs[1] - 1), static_cast<std::uint32_t>(row)) == nullptr) {
      continue;
    }
    for (std::int64_t col = cs[0]; col < cs[1]; ++col, out += 4) {
      const std::uint8_t m = mask[static_cast<std::size_t>(row - y) * mw + static_cast<std::size_t>(col - x)];
      const std::uint8_t a = m == 0 ? 0 : text_alpha_byte(m, colour);
      if (a == 0) continue;
      write_pixel(out, (packed & 0x00ffffffU) | (std::uint32_t{a} << 24));
    }
  }
}

constexpr std::uint32_t kWidth = 41, kHeight = 29;

// A background that changes from pixel to pixel in every channel and in alpha (clear, opaque and
// between), with a plain opaque band across it where one result serves many pixels.
std::vector<std::uint8_t> varied_background() {
  std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * 4);
  for (std::uint32_t row = 0; row < kHeight; ++row) {
    for (std::uint32_t col = 0; col < kWidth; ++col) {
      std::uint8_t* p = &pixels[(std::size_t{row} * kWidth + col) * 4];
      const bool band = row >= 10 && row < 16;
      p[0] = band ? 209 : static_cast<std::uint8_t>(col * 6);
      p[1] = band ? 242 : static_cast<std::uint8_t>(row * 9);
      p[2] = band ? 224 : static_cast<std::uint8_t>((col * row) % 256);
      const std::uint32_t alpha_class = (col + row) % 5;
      p[3] = band || alpha_class < 2 ? 255 : alpha_class == 2 ? 0 : static_cast<std::uint8_t>(col * 6 + row);
    }
  }
  return pixels;
}

// A glyph-like mask: every coverage byte appears, between runs of nothing and of full cover.
std::vector<std::uint8_t> varied_mask(std::uint32_t w, std::uint32_t h, std::uint32_t phase) {
  std::vector<std::uint8_t> mask(std::size_t{w} * h);
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const std::size_t k = (i + phase) % 40;
    mask[i] = k < 8 ? 0 : k < 14 ? 255 : static_cast<std::uint8_t>((i * 37 + phase) % 256);
  }
  return mask;
}

TEST(CoverageBlit, GivesTheBytesOfThePixelByPixelWrite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Glyph {
    std::uint32_t w, h;
    std::int64_t x, y;
    vesk_math::Srgba colour;
    std::optional<PixelRect> clip;
  };
  // In order on one target, so that each glyph lands on the ones before it, and with the colour
  // changing between some of them and coming back.
  const Glyph glyphs[] = {
      {19, 13, 3, 2, {0.1f, 0.1f, 0.12f, 1.0f}, std::nullopt},
      {19, 13, 5, 8, {0.1f, 0.1f, 0.12f, 1.0f}, std::nullopt},
      {23, 17, 9, 6, {0.95f, 0.9f, 0.2f, 1.0f}, std::nullopt},
      {19, 13, 4, 9, {0.1f, 0.1f, 0.12f, 1.0f}, std::nullopt},
      {16, 16, -7, -5, {0.3f, 0.6f, 0.9f, 0.5f}, std::nullopt},
      {16, 16, kWidth - 9, kHeight - 6, {0.3f, 0.6f, 0.9f, 0.5f}, std::nullopt},
      {30, 20, 2, 3, {1.0f, 1.0f, 1.0f, 0.02f}, PixelRect{6, 4, 17, 11}},
      {5, 40, 20, -4, {0.0f, 0.0f, 0.0f, 1.0f}, std::nullopt},
      {12, 9, 50, 3, {0.0f, 0.0f, 0.0f, 1.0f}, std::nullopt},
      {12, 9, 7, 12, {nan, 0.5f, 0.5f, 1.0f}, std::nullopt},
      {12, 9, 7, 12, {0.5f, 0.5f, 0.5f, nan}, std::nullopt},
      {19, 13, 3, 2, {0.1f, 0.1f, 0.12f, 1.0f}, PixelRect{0, 0, 0, 0}},
  };
  // The whole buffer, and one that ends part way through a row: the rows that do not fit whole are
  // skipped, and nothing past its end is written.
  for (const std::size_t cut : {std::size_t{0}, std::size_t{(kWidth * 17 + 12) * 4}}) {
    std::vector<std::uint8_t> expected = varied_background(), actual = expected;
    const std::size_t size = cut == 0 ? expected.size() : cut;
    const PixelTarget expected_target{std::span(expected.data(), size), kWidth, kHeight};
    const PixelTarget actual_target{std::span(actual.data(), size), kWidth, kHeight};
    std::uint32_t phase = 0;
    for (const Glyph& g : glyphs) {
      const std::vector<std::uint8_t> mask = varied_mask(g.w, g.h, phase += 11);
      blit_coverage_reference(expected_target, mask, g.w, g.h, g.x, g.y, g.colour, g.clip);
      blit_coverage(actual_target, mask, g.w, g.h, g.x, g.y, g.colour, g.clip);
      ASSERT_EQ(actual, expected) << "glyph at " << g.x << ", " << g.y << " in a buffer of " << size << " bytes";
    }
    const std::vector<std::uint8_t> background = varied_background();
    EXPECT_TRUE(std::equal(actual.begin() + static_cast<std::ptrdiff_t>(size), actual.end(),
                           background.begin() + static_cast<std::ptrdiff_t>(size)))
        << "written past the end of a buffer of " << size << " bytes";
  }
}

TEST(CoverageBlit, AShortMaskDrawsNothing) {
  std::vector<std::uint8_t> pixels = varied_background();
  const std::vector<std::uint8_t> before = pixels;
  const std::vector<std::uint8_t> mask(10 * 10 - 1, 255);
  blit_coverage({pixels, kWidth, kHeight}, mask, 10, 10, 2, 2, {0.0f, 0.0f, 0.0f, 1.0f}, std::nullopt);
  EXPECT_EQ(pixels, before);
}

}  // namespace
}  // namespace vesk_paint::software
