#include "framework/math/binary16.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using vesk_math::f32_to_binary16;

float from_bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

TEST(Binary16, ConvertsWithTiesToEven) {
  struct Case {
    float value;
    std::uint16_t bits;
  };
  const Case cases[] = {
      {0.0f, 0x0000},
      {-0.0f, 0x8000},
      {1.0f, 0x3C00},
      {-2.0f, 0xC000},
      {0.5f, 0x3800},
      {65504.0f, 0x7BFF},                 // the largest finite value
      {65519.996f, 0x7BFF},               // just under the midpoint to infinity
      {65520.0f, 0x7C00},                 // the midpoint rounds to even: infinity
      {1.0e6f, 0x7C00},
      {-1.0e6f, 0xFC00},
      {1.0f + 1.0f / 2048.0f, 0x3C00},    // halfway between 1 and the next: even (down)
      {1.0f + 3.0f / 2048.0f, 0x3C02},    // halfway above an odd mantissa: even (up)
      {1.0f + 1.0f / 2048.0f + 1.0f / 65536.0f, 0x3C01},  // above halfway: up
      {from_bits(0x33000000), 0x0000},    // 2^-25, half the smallest subnormal: a tie, even (zero)
      {from_bits(0x33000001), 0x0001},    // just above it
      {from_bits(0x33800000), 0x0001},    // 2^-24, the smallest subnormal
      {from_bits(0x33C00000), 0x0002},    // 1.5 × 2^-24: a tie, even (up)
      {from_bits(0x34200000), 0x0002},    // 2.5 × 2^-24: a tie, even (down)
      {6.097555e-05f, 0x03FF},            // the largest subnormal
      {6.1035156e-05f, 0x0400},           // 2^-14, the smallest normal
      {1.0e-10f, 0x0000},
      {-1.0e-10f, 0x8000},
      {from_bits(0x00000001), 0x0000},    // an f32 subnormal
      {std::numeric_limits<float>::infinity(), 0x7C00},
      {-std::numeric_limits<float>::infinity(), 0xFC00},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f32_to_binary16(c.value), c.bits) << c.value;
  }
  const std::uint16_t nan = f32_to_binary16(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(nan & 0x7C00, 0x7C00);
  EXPECT_NE(nan & 0x03FF, 0);
  // A signalling NaN whose payload lives only in the low bits stays a NaN.
  EXPECT_NE(f32_to_binary16(from_bits(0x7F800001)) & 0x03FF, 0);
}

// Every binary16 value against its value computed from the fields in double precision (which holds
// every binary16 value exactly), and a NaN against the f32 that keeps its sign and payload bits.
TEST(Binary16, WidensEveryHalfExactly) {
  for (std::uint32_t bits = 0; bits <= 0xFFFF; ++bits) {
    const std::uint16_t half = static_cast<std::uint16_t>(bits);
    const float widened = vesk_math::half_to_f32(half);
    const bool negative = (bits & 0x8000u) != 0;
    const std::uint32_t exponent = (bits >> 10) & 0x1Fu;
    const std::uint32_t mantissa = bits & 0x3FFu;
    if (exponent == 0x1F && mantissa != 0) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(widened), (negative ? 0x80000000u : 0u) | 0x7F800000u | (mantissa << 13))
          << std::hex << bits;
      continue;
    }
    double expected = exponent == 0x1F ? std::numeric_limits<double>::infinity()
                      : exponent == 0 ? std::ldexp(static_cast<double>(mantissa), -24)
                                      : std::ldexp(static_cast<double>(1024 + mantissa), static_cast<int>(exponent) - 25);
    if (negative) expected = -expected;
    EXPECT_EQ(static_cast<double>(widened), expected) << std::hex << bits;
    EXPECT_EQ(std::signbit(widened), negative) << std::hex << bits;
    EXPECT_EQ(f32_to_binary16(widened), half) << std::hex << bits;
  }
  EXPECT_EQ(vesk_math::half_to_f32(0x3C00), 1.0f);
  EXPECT_EQ(vesk_math::half_to_f32(0x7C00), std::numeric_limits<float>::infinity());
}

}  // namespace
