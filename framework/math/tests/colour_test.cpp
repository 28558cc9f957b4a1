/*
 * Pins byte packing, the sRGB transfer curve and premultiplied blending with tables of literal
 * cases, each row run through the function under test and compared with its expected value. Packed
 * bytes must match exactly, while most curve and blend results get a small float tolerance.
 */
#include "framework/math/colour.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace vesk_math {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Red lands in the lowest byte and alpha in the highest, so (1, 0.5, 0, 1) packs to 0xFF0080FF.
// NaN must become 0, while the infinities clamp to 255 and 0.
TEST(PackRgba8, ClampsRoundsAndPlacesTheBytes) {
  const struct {
    float r, g, b, a;
    std::uint32_t packed;
  } cases[] = {
      {1, 0.5f, 0, 1, 0xFF0080FFu},
      // 0.002 × 255 = 0.51 gives 1; 0.5 × 255 = 127.5 rounds away from zero to 128.
      {-0.2f, 1.7f, 0.002f, 0.5f, 0x8001FF00u},
      {kNaN, kInf, -kInf, kNaN, 0x0000FF00u},
      {1.0f / 255.0f * 0.5f, 0, 0, 0, 0x00000001u},  // exactly half a step rounds up
      {0, 0, 0, 0, 0u},
      {1, 1, 1, 1, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pack_rgba8(c.r, c.g, c.b, c.a), c.packed) << c.r << " " << c.g << " " << c.b << " " << c.a;
  }
}

TEST(TransferFunctions, FollowTheSrgbCurveAndKeepTheSign) {
  const struct {
    float srgb, linear;
  } cases[] = {
      {0.0f, 0.0f},
      {1.0f, 1.0f},
      {0.5f, 0.21404114f},
      {-0.5f, -0.21404114f},
      {0.04045f, 0.04045f / 12.92f},  // the last value on the straight segment
      {2.0f, 4.9538458f},             // extended range past white
  };
  // Each pair is checked in both directions. The tolerance is absolute up to magnitude 1 and
  // relative beyond it, so linear 4.95 may be off by about 5e-6.
  for (const auto& c : cases) {
    EXPECT_NEAR(srgb_to_linear(c.srgb), c.linear, 1e-6f * std::fmax(1.0f, std::fabs(c.linear))) << c.srgb;
    EXPECT_NEAR(linear_to_srgb(c.linear), c.srgb, 2e-6f * std::fmax(1.0f, std::fabs(c.srgb))) << c.linear;
  }
  // -0.0 compares equal to 0.0, so only the sign bit shows whether the sign survived.
  EXPECT_TRUE(std::signbit(srgb_to_linear(-0.0f)));
  // Exact equality holds the threshold itself to the straight segment's plain multiplication.
  EXPECT_EQ(linear_to_srgb(0.0031308f), 12.92f * 0.0031308f);

  const LinearRgba lin = srgba_to_linear({-0.5f, 0.5f, 1.0f, 0.25f});
  EXPECT_NEAR(lin.r, -0.21404114f, 1e-7f);
  EXPECT_NEAR(lin.g, 0.21404114f, 1e-7f);
  EXPECT_EQ(lin.b, 1.0f);
  EXPECT_EQ(lin.a, 0.25f);  // alpha untouched
}

TEST(BlendPremultiplied, FourModesClampedToUnit) {
  // Premultiplied: 0.5 at alpha 0.5 is full red at half coverage. Over grey, normal gives red 0.5
  // + 0.4 × (1 - 0.5) = 0.7 and screen gives 0.5 + 0.4 - 0.5 × 0.4 = 0.7 too, so green tells them
  // apart: 0.2 against 0.4.
  const LinearRgba half_red{0.5f, 0.0f, 0.0f, 0.5f};
  const LinearRgba grey{0.4f, 0.4f, 0.4f, 1.0f};
  const struct {
    BlendMode mode;
    LinearRgba source, destination, want;
  } cases[] = {
      {BlendMode::normal, {0.2f, 0.3f, 0.4f, 1.0f}, grey, {0.2f, 0.3f, 0.4f, 1.0f}},  // opaque source wins
      {BlendMode::normal, half_red, grey, {0.7f, 0.2f, 0.2f, 1.0f}},
      {BlendMode::add, {0.7f, 0.1f, 0.0f, 0.5f}, {0.6f, 0.1f, 0.0f, 0.5f}, {1.0f, 0.2f, 0.0f, 0.75f}},
      {BlendMode::multiply, half_red, grey, {0.4f, 0.2f, 0.2f, 1.0f}},
      {BlendMode::screen, half_red, grey, {0.7f, 0.4f, 0.4f, 1.0f}},
      {BlendMode::normal, {0, 0, 0, 0}, {0, 0, 0, 0.5f}, {0, 0, 0, 0.5f}},
      // Over-bright premultiplied input cannot leave [0, 1].
      {BlendMode::screen, {2.0f, -1.0f, 0.0f, 2.0f}, grey, {1.0f, 0.0f, 0.4f, 1.0f}},
  };
  for (const auto& c : cases) {
    const LinearRgba got = blend_premultiplied(c.mode, c.source, c.destination);
    EXPECT_NEAR(got.r, c.want.r, 1e-6f) << static_cast<int>(c.mode);
    EXPECT_NEAR(got.g, c.want.g, 1e-6f) << static_cast<int>(c.mode);
    EXPECT_NEAR(got.b, c.want.b, 1e-6f) << static_cast<int>(c.mode);
    EXPECT_NEAR(got.a, c.want.a, 1e-6f) << static_cast<int>(c.mode);
  }
  // A mode code the enumeration does not name blends as normal.
  EXPECT_EQ(blend_premultiplied(static_cast<BlendMode>(7), half_red, grey),
            blend_premultiplied(BlendMode::normal, half_red, grey));
}

}  // namespace
}  // namespace vesk_math
