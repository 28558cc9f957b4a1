#pragma once
// IEEE 754 binary16 ("half") from f32 and back, for the GPU tables that store half floats (colour LUTs,
// packed intensities, cube faces). Rounding is to nearest, ties to even, the rule the GPU's own
// conversions follow, so a value uploaded here reads back as the GPU would have stored it.
#include <cstdint>

namespace vesk_math {

// The binary16 bits of `value`: sign kept (also for zero), values beyond the binary16 range become
// infinity, values below half the smallest subnormal become zero, NaN stays a quiet NaN.
std::uint16_t f32_to_binary16(float value);

// The f32 of binary16 `bits`, exactly: every binary16 value is an f32 value, so signed zeros,
// subnormals and infinities keep their value and a NaN keeps its sign and payload (a signalling
// NaN stays signalling; no hardware conversion that quiets it is used).
float half_to_f32(std::uint16_t bits);

}  // namespace vesk_math
