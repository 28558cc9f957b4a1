// The three-box blur: the box widths per sigma, what the sweeps do to a few buffers whose blurred
// form is known exactly, and the region copy the canvas blurs from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "framework/ui/paint/blur.h"
#include "framework/ui/tests/special_floats.h"

namespace {

using namespace vesk_ui;

using vesk_ui_test_floats::kNaN;
using vesk_ui_test_floats::kInf;

TEST(GaussianBoxSizes, WidthsPerSigma) {
  struct Case {
    float sigma;
    BoxWidths widths;
  };
  const Case cases[] = {
      {0.5f, {{1, 1, 1}}}, {1.0f, {{1, 1, 3}}},   {2.0f, {{3, 3, 5}}},     {4.0f, {{7, 7, 9}}},
      {64.0f, {{127, 127, 129}}}, {0.0f, {{1, 1, 1}}}, {kNaN, {{3, 3, 3}}},
  };
  for (const Case& c : cases) EXPECT_EQ(gaussian_box_sizes(c.sigma), c.widths) << c.sigma;
  // Far beyond any drawn blur the widths saturate instead of wrapping to small numbers.
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  EXPECT_EQ(gaussian_box_sizes(1e30f), (BoxWidths{{kMax, kMax, kMax}}));
}

std::vector<BlurPixel> gradient_buffer(std::uint32_t w, std::uint32_t h) {
  std::vector<BlurPixel> buffer;
  for (std::uint32_t i = 0; i < w * h; ++i) {
    const float v = static_cast<float>(i % 7) / 7.0f;
    buffer.push_back({v, v * 0.5f, 1.0f - v, 1.0f});
  }
  return buffer;
}

TEST(BlurPremul, SigmasThatChangeNothing) {
  const std::vector<BlurPixel> original = gradient_buffer(5, 4);
  for (const float sigma : {0.0f, -1.0f, kNaN, kInf, 0.5f}) {
    std::vector<BlurPixel> buffer = original;
    blur_premul(buffer, 5, 4, sigma);
    EXPECT_EQ(buffer, original) << sigma;
  }
  std::vector<BlurPixel> empty;
  blur_premul(empty, 0, 0, 3.0f);
}

TEST(BlurPremul, SinglePixelSpreadsToANinthOverThreeByThree) {
  std::vector<BlurPixel> buffer(81);
  buffer[4 * 9 + 4] = {1.0f, 1.0f, 1.0f, 1.0f};
  blur_premul(buffer, 9, 9, 1.0f);
  for (std::uint32_t y = 0; y < 9; ++y) {
    for (std::uint32_t x = 0; x < 9; ++x) {
      const bool inside = x >= 3 && x <= 5 && y >= 3 && y <= 5;
      const BlurPixel& p = buffer[y * 9 + x];
      EXPECT_NEAR(p.a, inside ? 1.0f / 9.0f : 0.0f, 1e-6f) << x << "," << y;
      EXPECT_NEAR(p.r, p.a, 1e-6f);
    }
  }
}

TEST(BlurPremul, ConstantBufferStaysConstant) {
  const BlurPixel colour{0.25f, 0.5f, 0.125f, 0.75f};
  std::vector<BlurPixel> buffer(13 * 6, colour);
  blur_premul(buffer, 13, 6, 4.0f);
  for (const BlurPixel& p : buffer) {
    EXPECT_NEAR(p.r, colour.r, 1e-5f);
    EXPECT_NEAR(p.g, colour.g, 1e-5f);
    EXPECT_NEAR(p.b, colour.b, 1e-5f);
    EXPECT_NEAR(p.a, colour.a, 1e-5f);
  }
}

TEST(BlurPremul, OnePixelWideBufferBlursOnlyDownTheColumn) {
  // Widths 3, 3, 5: the horizontal passes read the one pixel on both sides and change nothing.
  std::vector<BlurPixel> buffer(11);
  buffer[5] = {0.0f, 0.0f, 0.0f, 1.0f};
  std::vector<BlurPixel> column = buffer;
  blur_premul(buffer, 1, 11, 2.0f);
  // The same column blurred as a row, then transposed, is what the vertical passes alone give.
  blur_premul(column, 11, 1, 2.0f);
  for (std::size_t i = 0; i < buffer.size(); ++i) EXPECT_FLOAT_EQ(buffer[i].a, column[i].a) << i;
  EXPECT_LT(buffer[5].a, 1.0f);
  EXPECT_GT(buffer[3].a, 0.0f);
  float total = 0.0f;
  for (const BlurPixel& p : buffer) total += p.a;
  EXPECT_NEAR(total, 1.0f, 1e-5f);
}

TEST(BlurPremulDeathTest, WrongLengthStops) {
  std::vector<BlurPixel> buffer(10);
  EXPECT_DEATH(blur_premul(buffer, 3, 3, 1.0f), "blur_premul: buffer is not width x height");
  EXPECT_DEATH(blur_premul(buffer, 0, 10, 1.0f), "blur_premul: buffer is not width x height");
}

TEST(BlurRegionExtract, CutsToTheBufferAndPremultiplies) {
  // 4 x 3 pixels; pixel (x, y) has red 10 * x + y and alpha 51 (0.2).
  std::vector<std::uint8_t> rgba;
  for (std::uint8_t y = 0; y < 3; ++y) {
    for (std::uint8_t x = 0; x < 4; ++x) {
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(10 * x + y), 100, 255, 51});
    }
  }
  EXPECT_FALSE(blur_region_extract(rgba, 4, 4, 0, 2, 2).has_value());
  EXPECT_FALSE(blur_region_extract(rgba, 4, 9, 1, 2, 2).has_value());
  EXPECT_FALSE(blur_region_extract(rgba, 4, 0, 3, 2, 2).has_value());
  EXPECT_FALSE(blur_region_extract(rgba, 4, 0, 0, 0, 2).has_value());

  const auto cut = blur_region_extract(rgba, 4, 2, 1, 10, 10);
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->x0, 2u);
  EXPECT_EQ(cut->y0, 1u);
  EXPECT_EQ(cut->w, 2u);
  EXPECT_EQ(cut->h, 2u);
  ASSERT_EQ(cut->pixels.size(), 4u);
  const BlurPixel& last = cut->pixels[3];  // pixel (3, 2)
  EXPECT_FLOAT_EQ(last.r, 32.0f * 0.2f);
  EXPECT_FLOAT_EQ(last.g, 100.0f * 0.2f);
  EXPECT_FLOAT_EQ(last.b, 255.0f * 0.2f);
  EXPECT_FLOAT_EQ(last.a, 51.0f);

  // A stride of 0 counts as 1: the buffer is one pixel wide and twelve high.
  const auto narrow = blur_region_extract(rgba, 0, 0, 10, 5, 5);
  ASSERT_TRUE(narrow.has_value());
  EXPECT_EQ(narrow->w, 1u);
  EXPECT_EQ(narrow->h, 2u);
}

TEST(TiltShiftLevels, HalfAndFullBlur) {
  BlurRegion region{0, 0, 9, 9, std::vector<BlurPixel>(81)};
  region.pixels[40] = {0.0f, 0.0f, 0.0f, 1.0f};
  const auto [first, second] = tilt_shift_levels(region, 2.0f);
  std::vector<BlurPixel> expected_first = region.pixels;
  blur_premul(expected_first, 9, 9, 1.0f);
  std::vector<BlurPixel> expected_second = region.pixels;
  blur_premul(expected_second, 9, 9, 2.0f);
  EXPECT_EQ(first, expected_first);
  EXPECT_EQ(second, expected_second);
  EXPECT_NE(first, second);
}

}  // namespace
