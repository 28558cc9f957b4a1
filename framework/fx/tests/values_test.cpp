/*
 * Checks curve and gradient evaluation, the scalar and colour specs built on them, and the
 * hash-based random streams. Most tests run tables of named cases and compare floats exactly, so a
 * change in the order of arithmetic can fail them. The stream tests pin fixed hash outputs first
 * and then the ranges of the floats made from them.
 */
#include "framework/fx/values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "framework/fx/random_stream.h"

namespace vesk_fx {
namespace {

constexpr float kValueNaN = std::numeric_limits<float>::quiet_NaN();

TEST(EvaluateCurve, SortsAClampsAndInterpolates) {
  // Sorted, this is (0, 0), (0.5, 2), (1, 4), so t = 0.25 lies halfway along the first segment and
  // gives 1.
  const ValueCurve unsorted{{0.5f, 2.0f}, {0.0f, 0.0f}, {1.0f, 4.0f}};
  const ValueCurve inner{{0.2f, 5.0f}, {0.8f, 7.0f}};
  // At exactly 0.5 the segment that ends there wins and gives 1. The next float up already lies in
  // the last segment and gives 3.
  const ValueCurve step{{0.0f, 0.0f}, {0.5f, 1.0f}, {0.5f, 3.0f}, {1.0f, 3.0f}};
  // Two keys sharing the last time: the later one holds from that time on.
  const ValueCurve shared_last{{0.0f, 0.0f}, {1.0f, 5.0f}, {1.0f, 9.0f}};
  const ValueCurve one{{0.3f, 6.0f}};
  // The same step out of order: a stable sort keeps (0.5, 1) ahead of (0.5, 3).
  const ValueCurve step_unsorted{{1.0f, 3.0f}, {0.5f, 1.0f}, {0.0f, 0.0f}, {0.5f, 3.0f}};
  const struct {
    const char* name;
    // A reference, so the curves must be named locals that outlive the table.
    const ValueCurve& keys;
    float t;
    float expected;
  } cases[] = {
      {"sorted before use", unsorted, 0.25f, 1.0f},
      {"before the first key", inner, 0.1f, 5.0f},
      {"after the last key", inner, 0.9f, 7.0f},
      {"below 0 clamps", inner, -3.0f, 5.0f},
      {"above 1 clamps", inner, 4.0f, 7.0f},
      {"halfway", inner, 0.5f, 6.0f},
      {"step at its time", step, 0.5f, 1.0f},
      {"step just after", step, std::nextafter(0.5f, 1.0f), 3.0f},
      {"unsorted step at its time", step_unsorted, 0.5f, 1.0f},
      {"unsorted step just after", step_unsorted, std::nextafter(0.5f, 1.0f), 3.0f},
      {"shared last time", shared_last, 1.0f, 9.0f},
      {"one key before", one, 0.0f, 6.0f},
      {"one key after", one, 1.0f, 6.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(evaluate_curve(c.keys, c.t), c.expected) << c.name;
}

TEST(EvaluateCurve, EmptyGivesZeroAndTheCallersKeysKeepTheirOrder) {
  EXPECT_EQ(evaluate_curve({}, 0.5f), 0.0f);
  // The check for an empty list comes before t is used, so even NaN gives 0.
  EXPECT_EQ(evaluate_curve({}, kValueNaN), 0.0f);
  // Out of order on purpose, since sorted keys would never reach the path that copies and sorts.
  const ValueCurve keys{{0.5f, 2.0f}, {0.0f, 0.0f}, {1.0f, 4.0f}};
  const ValueCurve before = keys;
  (void)evaluate_curve(keys, 0.75f);
  EXPECT_EQ(keys, before);
}

TEST(EvaluateCurve, NaNTimeOrKeysFallToTheLastKey) {
  const ValueCurve keys{{0.0f, 1.0f}, {1.0f, 2.0f}};
  // Every comparison with a NaN time is false, so no segment matches and the last key's 2 is
  // returned.
  EXPECT_EQ(evaluate_curve(keys, kValueNaN), 2.0f);
  // The NaN key hides from the order check, and neither segment touching it can contain 0.5. The
  // result falls through to the last key instead of interpolating with NaN.
  const ValueCurve nan_key{{0.0f, 1.0f}, {kValueNaN, 8.0f}, {1.0f, 2.0f}};
  EXPECT_FALSE(std::isnan(evaluate_curve(nan_key, 0.5f)));
}

TEST(EvaluateGradient, InterpolatesPerComponentAndEmptyIsOpaqueWhite) {
  EXPECT_EQ(evaluate_gradient({}, 0.3f), (Color{1, 1, 1, 1}));
  // Listed last key first, so this covers sorting for gradients too. Halfway, alpha goes from 1 to
  // 0 like any other component and gives 0.5.
  const ColorGradient g{{1.0f, {0, 1, 0, 0}}, {0.0f, {1, 0, 0.5f, 1}}};
  EXPECT_EQ(evaluate_gradient(g, 0.5f), (Color{0.5f, 0.5f, 0.25f, 0.5f}));
  EXPECT_EQ(evaluate_gradient(g, -1.0f), (Color{1, 0, 0.5f, 1}));
}

TEST(EvaluateSpecs, FollowTheirForms) {
  const ValueCurve rising{{0.0f, 0.0f}, {1.0f, 10.0f}};
  const ValueCurve flat{{0.0f, 20.0f}};
  const struct {
    const char* name;
    ScalarSpec spec;
    // Fraction and random differ in most rows, so mixing them up shows: the curve row gives 2.5
    // from its fraction but would give 9 from its random value.
    float fraction, random, expected;
  } cases[] = {
      {"constant", scalar_spec::Constant{3.0f}, 0.9f, 0.9f, 3.0f},
      {"curve at the fraction", scalar_spec::Curve{rising}, 0.25f, 0.9f, 2.5f},
      {"random between", scalar_spec::RandomBetween{2.0f, 4.0f}, 0.9f, 0.25f, 2.5f},
      {"reversed bounds run backwards", scalar_spec::RandomBetween{4.0f, 2.0f}, 0.0f, 0.25f, 3.5f},
      {"between curves", scalar_spec::RandomBetweenCurves{rising, flat}, 0.5f, 0.5f, 12.5f},
  };
  for (const auto& c : cases) EXPECT_EQ(evaluate_scalar(c.spec, c.fraction, c.random), c.expected) << c.name;

  const ColorGradient red_to_blue{{0.0f, {1, 0, 0, 1}}, {1.0f, {0, 0, 1, 1}}};
  const ColorGradient white{{0.0f, {1, 1, 1, 1}}};
  const struct {
    const char* name;
    ColorSpec spec;
    float fraction, random;
    Color expected;
  } colors[] = {
      {"constant", color_spec::Constant{{0.1f, 0.2f, 0.3f, 0.4f}}, 0.5f, 0.5f, {0.1f, 0.2f, 0.3f, 0.4f}},
      {"gradient at the fraction", color_spec::Gradient{red_to_blue}, 0.25f, 0.9f, {0.75f, 0, 0.25f, 1}},
      {"random between", color_spec::RandomBetween{{0, 0, 0, 0}, {1, 2, 4, 8}}, 0.9f, 0.5f, {0.5f, 1, 2, 4}},
      {"between gradients",
       color_spec::RandomBetweenGradients{red_to_blue, white},
       0.5f,
       0.5f,
       {0.75f, 0.5f, 0.75f, 1}},
      {"random from gradient", color_spec::RandomFromGradient{red_to_blue}, 0.0f, 0.75f, {0.25f, 0, 0.75f, 1}},
  };
  for (const auto& c : colors) EXPECT_EQ(evaluate_color(c.spec, c.fraction, c.random), c.expected) << c.name;
}

TEST(ScaleScalar, KeepsTheFormAndScalesValuesNotTimes) {
  // Variants are equal only when they hold the same alternative, so these comparisons check the
  // form as well as the numbers.
  EXPECT_EQ(scale_scalar(scalar_spec::RandomBetween{2.0f, 4.0f}, 0.5f),
            (ScalarSpec{scalar_spec::RandomBetween{1.0f, 2.0f}}));
  EXPECT_EQ(scale_scalar(scalar_spec::Constant{3.0f}, 2.0f), (ScalarSpec{scalar_spec::Constant{6.0f}}));
  const ValueCurve c{{0.25f, 2.0f}, {1.0f, 8.0f}};
  const ValueCurve half{{0.25f, 1.0f}, {1.0f, 4.0f}};
  EXPECT_EQ(scale_scalar(scalar_spec::Curve{c}, 0.5f), (ScalarSpec{scalar_spec::Curve{half}}));
  EXPECT_EQ(scale_scalar(scalar_spec::RandomBetweenCurves{c, half}, 2.0f),
            (ScalarSpec{scalar_spec::RandomBetweenCurves{{{0.25f, 4.0f}, {1.0f, 16.0f}}, c}}));
}

// Changing the hash or the order in which words enter it would give existing keys other random
// values, and these constants catch that.
TEST(RandomStreams, MatchTheirDefiningVectors) {
  EXPECT_EQ(pcg_hash(0), 129708002u);
  EXPECT_EQ(pcg_hash(1), 2831084092u);
  EXPECT_EQ(hash_chain(0, 0, {16}), 4293522549u);
  EXPECT_EQ(hash_chain(7, 1, {2, 3}), 1696232706u);
  // The second argument is hashed first, and the first is then XORed in before another round.
  EXPECT_EQ(hash_chain(5, 9), pcg_hash(pcg_hash(9) ^ 5u));
  // Unit channel 0 matches the chain ending in 16 from above, while signed channel 2 below uses a
  // plain 2. A key's unit and signed draws on one channel number therefore come from different
  // hashes here.
  EXPECT_EQ(random_unit(0, 0), unit_of(4293522549u));
  EXPECT_EQ(random_signed(3, 2), signed_of(hash_chain(0, 3, {2})));
  const auto v = random_vector(42);
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(v[i], signed_of(hash_chain(42, i)));
}

TEST(RandomStreams, StayInTheirHalfOpenRanges) {
  // Only the top 24 bits count, which a float holds exactly. Converting all 32 bits would round up
  // to 2^32 and yield 1.0, outside the half-open range.
  EXPECT_EQ(unit_of(0xFFFFFFFFu), 1.0f - 0x1p-24f);
  EXPECT_LT(unit_of(0xFFFFFFFFu), 1.0f);
  EXPECT_EQ(signed_of(0x000000FFu), -1.0f);  // top 24 bits zero
  EXPECT_GT(signed_of(0x00000100u), -1.0f);
  for (std::uint32_t key = 0; key < 2000; ++key) {
    for (std::uint32_t channel = 0; channel < 5; ++channel) {
      const float u = random_unit(key, channel);
      const float s = random_signed(key, channel);
      ASSERT_TRUE(u >= 0.0f && u < 1.0f) << key << " " << channel;
      ASSERT_TRUE(s >= -1.0f && s < 1.0f) << key << " " << channel;
    }
  }
}

}  // namespace
}  // namespace vesk_fx
