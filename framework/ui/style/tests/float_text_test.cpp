/*
 * Turns floats and doubles into text and checks the exact spelling, then parses the text back to
 * show that no value is lost. Two forms are covered: text_form_of, which switches to an exponent
 * for very small and very large values, and the plain form, which writes finite floats without
 * one. The switch points are tested with the values right beside them, since an error of one step
 * would show there first.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "framework/ui/style/text_form.h"

namespace {

using vesk_ui::text_form_of;

// The append function writes to the end of a string, so each call starts from a new empty one.
std::string plain(float value) {
  std::string out;
  vesk_ui::append_float_plain(out, value);
  return out;
}

TEST(FloatTextForm, FixedAndScientificSides) {
  const float f32_tenth_milli = 0.0001f;
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {text_form_of(0.00001f), "1e-5"},
      {text_form_of(100000.0f), "100000.0"},
      {text_form_of(-0.0f), "-0.0"},
      {text_form_of(0.0f), "0.0"},
      {text_form_of(1.0f), "1.0"},
      {text_form_of(0.25f), "0.25"},
      {text_form_of(-3.5f), "-3.5"},
      {text_form_of(std::numeric_limits<float>::quiet_NaN()), "NaN"},
      {text_form_of(std::numeric_limits<float>::infinity()), "inf"},
      {text_form_of(-std::numeric_limits<float>::infinity()), "-inf"},
      {text_form_of(std::numeric_limits<double>::quiet_NaN()), "NaN"},
      {text_form_of(-std::numeric_limits<double>::infinity()), "-inf"},
      // The f32 nearest 0.0001 lies below the real 0.0001 and still counts as inside.
      {text_form_of(f32_tenth_milli), "0.0001"},
      {text_form_of(std::nextafter(f32_tenth_milli, 0.0f)), "9.999999e-5"},
      {text_form_of(1e16f), "1e16"},
      {text_form_of(0.0001), "0.0001"},
      {text_form_of(std::nextafter(0.0001, 0.0)), "9.999999999999999e-5"},
      {text_form_of(1e16), "1e16"},
      {text_form_of(std::nextafter(1e16, 0.0)), "9999999999999998.0"},
      {text_form_of(2.5e16), "2.5e16"},
      {text_form_of(-2.5e-7), "-2.5e-7"},
      {text_form_of(1e300), "1e300"},
      {text_form_of(1e15f), "1000000000000000.0"},
      {text_form_of(123456789.0f), "123456790.0"},
      {text_form_of(0.00012f), "0.00012"},
  };
  // Comparing text also covers NaN, which would be unequal to itself as a number.
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
  // Just below 1e16 in f32 is still written without an exponent.
  const std::string below = text_form_of(std::nextafter(1e16f, 0.0f));
  EXPECT_EQ(below.find('e'), std::string::npos) << below;
  EXPECT_TRUE(below.ends_with(".0")) << below;
}

TEST(FloatTextForm, EveryOutputReadsBack) {
  // The list reaches both ends of the range: 3.4e38 is near the largest float and 1e-45 reads as
  // the smallest subnormal one.
  const float floats[] = {0.1f, 1.0f / 3.0f, 123456.79f, 3.4e38f, 1.17549435e-38f, 1e-45f, 0.0001f,
                          std::nextafter(0.0001f, 0.0f), 9.999999e15f, std::nextafter(1e16f, 0.0f), -7.25e-9f};
  for (const float value : floats) {
    for (const float v : {value, -value}) {
      const std::string text = text_form_of(v);
      const float back = std::strtof(text.c_str(), nullptr);
      // Comparing bytes demands the very same float, sign included. strtof is used because parsing
      // to double and then narrowing could round twice.
      EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
      const std::string p = plain(v);
      EXPECT_EQ(std::strtof(p.c_str(), nullptr), v) << p;
      // This holds even for 1e-45 and 3.4e38, whose plain text must spell out all the zeros.
      EXPECT_EQ(p.find('e'), std::string::npos) << p;
    }
  }
  const double doubles[] = {0.1, 1.0 / 3.0, 1e-300, 5e-324, 1.7976931348623157e308, 0.0001, 1e16, 123.456};
  for (const double v : doubles) {
    const std::string text = text_form_of(v);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
  }
}

TEST(FloatTextForm, PlainFormHasNoForcedFraction) {
  EXPECT_EQ(plain(16.0f), "16");
  EXPECT_EQ(plain(0.5f), "0.5");
  EXPECT_EQ(plain(-0.0f), "-0");
  EXPECT_EQ(plain(std::numeric_limits<float>::quiet_NaN()), "NaN");
  EXPECT_EQ(plain(std::numeric_limits<float>::infinity()), "inf");
  EXPECT_EQ(plain(-std::numeric_limits<float>::infinity()), "-inf");
  // The same value is "1e-5" in the other form, so the two forms part here.
  EXPECT_EQ(plain(0.00001f), "0.00001");
}

}  // namespace
