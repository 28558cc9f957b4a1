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

// Rounding to n digits half away from zero, and the nearest n-digit decimal rather than the
// shortest one near a power of two (where the gap below the float is half the gap above):
// these take one digit more than a shortest-form writer would, and stay that way.
TEST(F32Decimal, KeepsTheExtraDigitWhereRoundingToNDigitsNeedsIt) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {1048576.25f, "1048576.3"},
      {-1048576.25f, "-1048576.3"},
      {std::ldexp(1.0f, 87), "154742505000000000000000000"},
      {std::ldexp(1.0f, 90), "1237940040000000000000000000"},
      {std::ldexp(1.0f, -96), "0.0000000000000000000000000000126217745"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(f32_decimal(c.value), c.text) << "value " << c.value;
    EXPECT_TRUE(reads_back(c.value));
  }
}

TEST(F32Decimal, ReadsBackAtEveryExponentBoundary) {
  for (std::uint32_t sign : {0u, 0x80000000u}) {
    for (std::uint32_t exponent = 0; exponent < 255; ++exponent) {
      for (std::uint32_t mantissa : {0u, 1u, 2u, 0x400000u, 0x7FFFFEu, 0x7FFFFFu}) {
        const float v = from_bits(sign | exponent << 23 | mantissa);
        ASSERT_TRUE(reads_back(v));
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
