#include "framework/math/decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace vesk_math {
namespace {

float from_bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// The text must read back to the very same 32 bits (the sign of zero included).
::testing::AssertionResult reads_back(float value) {
  const std::string text = f32_decimal(value);
  const std::uint32_t want = std::bit_cast<std::uint32_t>(value);
  char* end = nullptr;
  const float back = std::strtof(text.c_str(), &end);
  if (*end != '\0') return ::testing::AssertionFailure() << "\"" << text << "\" has trailing characters";
  if (text.find_first_of("eE") != std::string::npos) {
    return ::testing::AssertionFailure() << "\"" << text << "\" uses an exponent";
  }
  const std::uint32_t got = std::bit_cast<std::uint32_t>(back);
  if (got != want) {
    return ::testing::AssertionFailure() << std::hex << "bits " << want << " wrote \"" << text << "\" which reads back as "
                                         << got;
  }
  return ::testing::AssertionSuccess();
}

TEST(F32Decimal, WritesPlainDecimalText) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.1f, "0.1"},
      {1.0f, "1"},
      {100.0f, "100"},
      {1.5e-7f, "0.00000015"},
      {16777216.0f, "16777216"},
      {3.4028235e38f, "340282350000000000000000000000000000000"},
      {-2.5f, "-2.5"},
      {-0.0f, "-0"},
      {0.0f, "0"},
      {1.0f / 3.0f, "0.33333334"},
      {0.5f, "0.5"},
      {1e-45f, "0.000000000000000000000000000000000000000000001"},
      {-1e-45f, "-0.000000000000000000000000000000000000000000001"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(f32_decimal(c.value), c.text) << "value " << c.value;
}

// No decimal with one digit fewer reads back: the only candidates with n - 1 digits are the
// text's digits cut to n - 1 and that plus one in the last place (any other lies farther from
// the float than one of them, and the floats that round to it form an interval).
::testing::AssertionResult is_shortest(float value) {
  std::string digits;
  int point = 0;  // digits before the decimal point, counting leading zeros of a fraction as negative
  const std::string text = f32_decimal(std::fabs(value));
  bool seen_point = false;
  for (char c : text) {
    if (c == '.') {
      seen_point = true;
    } else if (digits.empty() && c == '0') {
      if (seen_point) --point;
    } else {
      digits += c;
      if (!seen_point) ++point;
    }
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.size() <= 1) return ::testing::AssertionSuccess();
  std::string cut = digits.substr(0, digits.size() - 1);
  std::string raised = cut;
  int carry_point = point;
  for (std::size_t i = raised.size(); i-- > 0;) {
    if (raised[i] != '9') {
      ++raised[i];
      break;
    }
    raised[i] = '0';
    if (i == 0) {
      raised.insert(raised.begin(), '1');
      ++carry_point;
    }
  }
  const auto reads_as_value = [&](const std::string& d, int p) {
    const std::string scientific = "0." + d + "e" + std::to_string(p);
    return std::strtof(scientific.c_str(), nullptr) == std::fabs(value);
  };
  if (reads_as_value(cut, point) || reads_as_value(raised, carry_point)) {
    return ::testing::AssertionFailure() << "\"" << text << "\" has a shorter form that reads back";
  }
  return ::testing::AssertionSuccess();
}

// Next to a power of two the gap below a float is half the gap above, and on a decimal tie two
// texts of the fewest digits read back (the nearer one, or the even one when both are as near).
TEST(F32Decimal, WritesTheShortestDigitsNextToPowersOfTwoAndOnTies) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {1048576.25f, "1048576.2"},
      {-1048576.25f, "-1048576.2"},
      {std::ldexp(1.0f, 87), "154742510000000000000000000"},
      {std::ldexp(1.0f, 90), "1237940100000000000000000000"},
      {std::ldexp(1.0f, 127), "170141180000000000000000000000000000000"},
      {std::ldexp(1.0f, -96), "0.000000000000000000000000000012621775"},
      {std::ldexp(1.0f, -126), "0.000000000000000000000000000000000000011754944"},
      {3.4028235e38f, "340282350000000000000000000000000000000"},
      {0.001f, "0.001"},
      {1024.0f, "1024"},
      {-1000000.0f, "-1000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(f32_decimal(c.value), c.text) << "value " << c.value;
    EXPECT_TRUE(reads_back(c.value));
    EXPECT_TRUE(is_shortest(c.value));
  }
}

TEST(F32Decimal, ReadsBackAtEveryExponentBoundary) {
  for (std::uint32_t sign : {0u, 0x80000000u}) {
    for (std::uint32_t exponent = 0; exponent < 255; ++exponent) {
      for (std::uint32_t mantissa : {0u, 1u, 2u, 0x400000u, 0x7FFFFEu, 0x7FFFFFu}) {
        const float v = from_bits(sign | exponent << 23 | mantissa);
        ASSERT_TRUE(reads_back(v));
        ASSERT_TRUE(is_shortest(v));
      }
    }
  }
}

TEST(F32Decimal, ReadsBackForRandomFloats) {
#if defined(__SANITIZE_ADDRESS__)
  // Under the sanitizers every strtof costs many times more; a tenth still covers every exponent.
  constexpr int kCount = 1'000'000;
#else
  constexpr int kCount = 10'000'000;
#endif
  std::mt19937 bits(20261227);
  int checked = 0;
  while (checked < kCount) {
    const float v = from_bits(static_cast<std::uint32_t>(bits()));
    if (!std::isfinite(v)) continue;
    ASSERT_TRUE(reads_back(v)) << "after " << checked << " floats";
    ++checked;
  }
}

TEST(F32Decimal, IsShortestForRandomFloats) {
  std::mt19937 bits(20261229);
  int checked = 0;
  while (checked < 200'000) {
    const float v = from_bits(static_cast<std::uint32_t>(bits()));
    if (!std::isfinite(v)) continue;
    ASSERT_TRUE(is_shortest(v)) << "after " << checked << " floats";
    ++checked;
  }
}

TEST(F32Decimal, HandsTheTextToTheSinkOnceAndReturnsItsResult) {
  std::string written;
  int calls = 0;
  const bool ok = write_f32_decimal(-2.5f, [&](std::string_view text) {
    written += text;
    ++calls;
    return true;
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(written, "-2.5");
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(write_f32_decimal(1.0f, [](std::string_view) { return false; }));
}

}  // namespace
}  // namespace vesk_math
