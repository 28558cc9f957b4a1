#pragma once
// The WGSL twin of the CPU noise (noise.h), as one library module text: the kernels' constants
// as exact bit patterns, the four lookup tables, then the kernels. The shader library registers
// it as `vesk::noise`.
#include <string>

namespace vesk_random {

// The module text; built on the first call under a once-only guard, then shared unchanged for
// the rest of the process.
const std::string& noise_wgsl_source();

// The literal that the text uses for `value`; stops the program for a value that has no exact
// form (subnormal, infinite or NaN), since the text must carry the very bits the CPU uses.
std::string noise_f32_literal(float value);

}  // namespace vesk_random
