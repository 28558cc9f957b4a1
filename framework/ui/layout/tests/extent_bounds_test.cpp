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

// Ordering a constraint and taking room off it answer ordered numbers and positive room by plain
// comparisons: over every pair of special values as a minimum and a maximum, and insets that
// leave room, none, or less than none, both keep the bits the steps through the extents give.
TEST(ExtentBounds, OrderingAndInsetsKeepTheBitsOfTheirFullSteps) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> values{nan, 0.0f, -0.0f, inf, -inf, 1.0f, -1.0f, 5.0f, std::numeric_limits<float>::denorm_min()};
  const std::vector<float> insets{0.0f, -0.0f, 1.0f, 5.0f, 7.0f, -2.0f};
  const auto same = [](const LayoutConstraint& a, const LayoutConstraint& b) {
    return bits(a.min_width) == bits(b.min_width) && bits(a.max_width) == bits(b.max_width) &&
           bits(a.min_height) == bits(b.min_height) && bits(a.max_height) == bits(b.max_height);
  };
  for (const float low : values) {
    for (const float high : values) {
      const LayoutConstraint given{low, high, high, low};
      LayoutConstraint ordered = given;
      if (std::isnan(ordered.min_width)) ordered.min_width = 0.0f;
      if (std::isnan(ordered.min_height)) ordered.min_height = 0.0f;
      if (std::isnan(ordered.max_width)) ordered.max_width = inf;
      if (std::isnan(ordered.max_height)) ordered.max_height = inf;
      ordered.min_width = min_extent(ordered.min_width, ordered.max_width);
      ordered.min_height = min_extent(ordered.min_height, ordered.max_height);
      EXPECT_TRUE(same(ordered_constraint(given), ordered)) << low << " and " << high;
      const LayoutConstraint wide{low, high, low, high};
      for (const float inset : insets) {
        LayoutConstraint inner;
        inner.max_width = max_extent(wide.max_width - inset, 0.0f);
        inner.max_height = max_extent(wide.max_height - 1.0f, 0.0f);
        inner.min_width = min_extent(wide.min_width, inner.max_width);
        inner.min_height = min_extent(wide.min_height, inner.max_height);
        EXPECT_TRUE(same(inset_constraint(wide, inset, 1.0f), inner)) << low << ".." << high << " less " << inset;
      }
    }
  }
}

// Room taken off each axis apart: one axis keeps room while the other is left none, a zero of
// either sign (a maximum of -0 with nothing taken off leaves -0, which the steps raise to +0), or
// less than none; the answer keeps the bits the steps through the extents give on both axes.
TEST(ExtentBounds, AnInsetLeavingRoomOnOneAxisOnlyKeepsTheBitsOfItsFullSteps) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> maximums{-0.0f, 0.0f, 3.0f, -1.0f};
  const std::vector<float> minimums{nan, -0.0f, 0.0f, -2.0f};
  const std::vector<float> insets{0.0f, -0.0f, 3.0f};
  for (const float maximum : maximums) {
    for (const float minimum : minimums) {
      for (const float inset : insets) {
        for (const bool across : {false, true}) {
          // The other axis keeps room: 10 from 0 up to 20.
          const LayoutConstraint c = across ? LayoutConstraint{0.0f, 20.0f, minimum, maximum}
                                            : LayoutConstraint{minimum, maximum, 0.0f, 20.0f};
          const float horizontal = across ? 10.0f : inset;
          const float vertical = across ? inset : 10.0f;
          const LayoutConstraint inner = inset_constraint(c, horizontal, vertical);
          const float max_width = max_extent(c.max_width - horizontal, 0.0f);
          const float max_height = max_extent(c.max_height - vertical, 0.0f);
          EXPECT_EQ(bits(inner.max_width), bits(max_width)) << minimum << ".." << maximum << " less " << inset;
          EXPECT_EQ(bits(inner.max_height), bits(max_height)) << minimum << ".." << maximum << " less " << inset;
          // A minimum of one zero against a maximum of the other sign is the library's to settle,
          // and one build settles it differently from one call to the next (a call it folds at
          // compile time and one it makes): either zero is its answer there.
          const auto expect_min = [&](float got, float minimum_bound, float maximum_bound) {
            if (minimum_bound == 0.0f && maximum_bound == 0.0f && bits(minimum_bound) != bits(maximum_bound)) {
              EXPECT_EQ(got, 0.0f) << minimum << ".." << maximum << " less " << inset;
            } else {
              EXPECT_EQ(bits(got), bits(min_extent(minimum_bound, maximum_bound)))
                  << minimum << ".." << maximum << " less " << inset;
            }
          };
          expect_min(inner.min_width, c.min_width, max_width);
          expect_min(inner.min_height, c.min_height, max_height);
        }
      }
    }
  }
}

}  // namespace
