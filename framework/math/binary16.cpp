#include "framework/math/binary16.h"

#include <bit>

namespace vesk_math {
namespace {

// `magnitude` shifted right by `shift` bits, rounded to nearest with ties to even.
std::uint32_t shift_round_even(std::uint32_t magnitude, std::uint32_t shift) {
  const std::uint32_t kept = magnitude >> shift;
  const std::uint32_t rest = magnitude & ((1u << shift) - 1u);
  const std::uint32_t half = 1u << (shift - 1u);
  return kept + ((rest > half || (rest == half && (kept & 1u) != 0)) ? 1u : 0u);
}

}  // namespace

std::uint16_t f32_to_binary16(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t sign = (bits >> 16) & 0x8000u;
  const std::uint32_t exponent = (bits >> 23) & 0xFFu;
  const std::uint32_t mantissa = bits & 0x7FFFFFu;
  if (exponent == 0xFFu) {
    if (mantissa == 0) return static_cast<std::uint16_t>(sign | 0x7C00u);
    return static_cast<std::uint16_t>(sign | 0x7E00u | (mantissa >> 13));
  }
  // binary16 normals have biased exponents 1..30, that is f32 exponents 113..142.
  if (exponent >= 143u) return static_cast<std::uint16_t>(sign | 0x7C00u);
  if (exponent >= 113u) {
    // Exponent and mantissa side by side: a carry out of the mantissa raises the exponent, up to
    // infinity, which is what rounding up the largest values must give.
    const std::uint32_t joined = ((exponent - 112u) << 23) | mantissa;
    return static_cast<std::uint16_t>(sign | shift_round_even(joined, 13));
  }
  // Subnormal: the value is m × 2^-24 with m = significand >> (126 - exponent); below a shift of
  // 25 bits every value is under half the smallest subnormal.
  const std::uint32_t shift = 126u - exponent;
  if (shift >= 25u) return static_cast<std::uint16_t>(sign);
  return static_cast<std::uint16_t>(sign | shift_round_even(mantissa | 0x800000u, shift));
}

float half_to_f32(std::uint16_t bits) {
  const std::uint32_t sign = static_cast<std::uint32_t>(bits & 0x8000u) << 16;
  const std::uint32_t exponent = (bits >> 10) & 0x1Fu;
  std::uint32_t mantissa = bits & 0x3FFu;
  if (exponent == 0x1Fu) return std::bit_cast<float>(sign | 0x7F800000u | (mantissa << 13));
  if (exponent != 0) return std::bit_cast<float>(sign | ((exponent + 112u) << 23) | (mantissa << 13));
  if (mantissa == 0) return std::bit_cast<float>(sign);
  // Subnormal: shift the leading one up to the implicit bit, lowering the exponent as it goes.
  std::uint32_t f32_exponent = 113u;
  while ((mantissa & 0x400u) == 0) {
    mantissa <<= 1;
    --f32_exponent;
  }
  return std::bit_cast<float>(sign | (f32_exponent << 23) | ((mantissa & 0x3FFu) << 13));
}

}  // namespace vesk_math
