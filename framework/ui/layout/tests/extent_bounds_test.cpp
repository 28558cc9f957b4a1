#include "framework/ui/layout/layout_constraint.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using namespace vesk_ui;

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The inline larger and smaller of two extents stand in for std::fmax and std::fmin in every
// pass, and laid results are compared bit for bit across caches: over every pair of the values
// that need care (NaNs of both signs, zeros of both signs, infinities, the smallest subnormal,
// the largest float, equal values), each answers with libm's exact bits.
TEST(ExtentBounds, TheInlineBoundsAnswerAsLibmBitForBit) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> values{
      std::numeric_limits<float>::quiet_NaN(),
      -std::numeric_limits<float>::quiet_NaN(),
      0.0f,
      -0.0f,
      inf,
      -inf,
      1.0f,
      -1.0f,
      0.5f,
      std::numeric_limits<float>::denorm_min(),
      -std::numeric_limits<float>::denorm_min(),
      std::numeric_limits<float>::max(),
      -std::numeric_limits<float>::max(),
  };
  for (const float a : values) {
    for (const float b : values) {
      EXPECT_EQ(bits(max_extent(a, b)), bits(std::fmax(a, b))) << a << " and " << b;
      EXPECT_EQ(bits(min_extent(a, b)), bits(std::fmin(a, b))) << a << " and " << b;
    }
  }
}

// The clamp takes min(hi, max(lo, v)): a NaN value or bound falls to the other side, as
// fmin/fmax do, instead of breaking std::clamp's precondition.
TEST(ExtentBounds, TheClampTakesTheNearestBoundAndPassesNaNsOver) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float v, lo, hi, expected;
  };
  const std::vector<Case> cases{
      {5.0f, 0.0f, 10.0f, 5.0f}, {-1.0f, 0.0f, 10.0f, 0.0f}, {11.0f, 0.0f, 10.0f, 10.0f},
      {nan, 2.0f, 10.0f, 2.0f},  {5.0f, nan, 10.0f, 5.0f},   {50.0f, 0.0f, nan, 50.0f},
      {inf, 0.0f, inf, inf},     {-inf, 0.0f, inf, 0.0f},    {3.0f, 4.0f, 4.0f, 4.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bits(clamp_extent(c.v, c.lo, c.hi)), bits(c.expected)) << c.v << " in " << c.lo << ".." << c.hi;
  }
}

}  // namespace
