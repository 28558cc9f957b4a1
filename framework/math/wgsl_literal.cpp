/*
 * Splits a float's IEEE 754 bits into sign, exponent and mantissa and prints them as a WGSL
 * literal.
 */
#include "framework/math/wgsl_literal.h"

#include <bit>
#include <cstdint>

#include <fmt/format.h>

namespace vesk_math {

std::optional<std::string> wgsl_hex_f32(float x) {
  const auto bits = std::bit_cast<std::uint32_t>(x);
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t biased = (bits >> 23) & 0xFFu;
  const std::uint32_t mantissa = bits & 0x7FFFFFu;
  if (biased == 0 && mantissa == 0) return negative ? "-0.0f" : "0.0f";
  if (biased == 0 || biased == 0xFF) return std::nullopt;
  // The shift fills six hex digits: 1.5 has mantissa 0x400000 and becomes 0x1.800000p0f.
  return fmt::format("{}0x1.{:06x}p{}f", negative ? "-" : "", mantissa << 1, static_cast<int>(biased) - 127);
}

}  // namespace vesk_math
