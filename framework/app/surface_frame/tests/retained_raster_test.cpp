/*
 * Checks the raster's building blocks on small byte buffers built by hand: the damage between two
 * images, the comparison of raster keys, the pixel fill and the count of nonzero pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/app/surface_frame/retained_raster.h"

namespace vesk_app {
namespace {

TEST(RetainedRaster, DamageBetweenBuffers) {
  constexpr std::uint32_t kWidth = 6;
  constexpr std::uint32_t kHeight = 5;
  struct Case {
    const char* what;
    std::vector<std::array<std::uint32_t, 2>> changed;  // x, y
    PixelDamage damage;
  };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"one pixel", {{2, 3}}, {2, 3, 3, 4}},
      {"the corners", {{0, 0}, {5, 4}}, {0, 0, 6, 5}},
      {"columns spread over rows", {{4, 1}, {1, 2}}, {1, 1, 5, 3}},
      {"the last column only", {{5, 2}}, {5, 2, 6, 3}},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> previous(kWidth * kHeight * 4, 9);
    std::vector<std::uint8_t> current = previous;
    // The damage is the smallest rectangle round the changed pixels, with x1 and y1 one past the
    // last. For (2, 3) the changed byte is (3 * 6 + 2) * 4 + 3 = 83 and the damage is {2, 3, 3,
    // 4}.
    for (const auto& [x, y] : c.changed) current[(y * kWidth + x) * 4 + 3] = 1;  // alpha alone differs
    EXPECT_EQ(damage_between(previous, current, kWidth, kHeight), c.damage) << c.what;
  }
}

TEST(RetainedRaster, KeyCountAndFill) {
  RasterKey key{{0.1F, 0.2F, 0.3F, 1.0F}, 3, 4, 10, 20, std::nanf("")};
  EXPECT_TRUE(same_raster_key(key, key)) << "the scale compares bit for bit, NaN included";
  RasterKey other = key;
  // Negating flips the sign bit: both scales are still NaN, and only their bits tell them apart.
  other.scale = -std::nanf("");
  EXPECT_FALSE(same_raster_key(key, other));
  other = key;
  other.background[3] = std::nanf("");
  EXPECT_FALSE(same_raster_key(other, other)) << "a NaN background never matches";
  other = key;
  other.image_revision = 5;
  EXPECT_FALSE(same_raster_key(key, other));

  std::vector<std::uint8_t> pixels(4 * 4, 0);
  EXPECT_EQ(count_nonzero_within(pixels, 2, 2, PixelDamage{0, 0, 2, 2}), 0U);
  fill_pixels(pixels, 0x04030201U);
  EXPECT_EQ(pixels[0], 1);
  EXPECT_EQ(pixels[15], 4);
  EXPECT_EQ(count_nonzero_within(pixels, 2, 2, PixelDamage{0, 0, 2, 2}), 4U);
  // This is pixel (0, 1) of the 2 x 2 buffer; all four of its bytes must be 0 before it leaves the
  // count.
  pixels[4 * 2 + 3] = 0;
  pixels[4 * 2 + 0] = 0;
  pixels[4 * 2 + 1] = 0;
  pixels[4 * 2 + 2] = 0;
  EXPECT_EQ(count_nonzero_within(pixels, 2, 2, PixelDamage{0, 0, 2, 2}), 3U);
  EXPECT_EQ(count_nonzero_within(pixels, 2, 2, PixelDamage{0, 1, 2, 2}), 1U) << "the bottom row, whose first pixel is 0";
  EXPECT_EQ(count_nonzero_within(pixels, 2, 2, PixelDamage{-4, -4, 9, 9}), 3U) << "an area past the buffer is cut";
}

}  // namespace
}  // namespace vesk_app
