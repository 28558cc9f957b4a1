#pragma once
// Numeric constants for WGSL source as exact hexadecimal literals, so a shader sees the very
// bits the CPU uses (a decimal would be rounded again by each shader compiler).
#include <optional>
#include <string>

namespace vesk_math {

// "0.0f" / "-0.0f" for zeros; a normal value as sign, "0x1.", the 23 mantissa bits shifted left
// by one in six lowercase hex digits, "p", the unbiased exponent and "f" (0.5 is
// "0x1.000000p-1f"). Subnormal, infinite and NaN values have no such form: nullopt.
std::optional<std::string> wgsl_hex_f32(float x);

}  // namespace vesk_math
