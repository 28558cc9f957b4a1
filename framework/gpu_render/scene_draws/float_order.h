#pragma once
// The one ordering of floats that every sort of the draw side uses (the batching's depth keys, the
// particles' back-to-front order; no sort compares floats directly): the float's bits mapped onto
// an unsigned word that compares as the IEEE total order does (negative values have every bit
// flipped, non-negative ones gain the sign bit). Negative zero sorts just below positive zero and
// NaNs land at the ends by their sign instead of breaking a comparator, so a depth or distance key
// built from a NaN still gives a strict weak order. The same word is the IEEE total order read as
// signed bits with the lower 31 flipped for negatives, shifted by the sign bit. The culling shader
// builds the same key.
#include <bit>
#include <cstdint>

namespace vesk_render {

constexpr std::uint32_t order_key(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  return (bits & 0x8000'0000u) != 0 ? ~bits : bits | 0x8000'0000u;
}

}  // namespace vesk_render
