#pragma once
// Float minimum, maximum and clamp that ignore NaN as fmin and fmax do: a NaN operand yields the
// other one, so a NaN setting falls back to the bound it is compared with. Never std::min,
// std::max or std::clamp where a NaN may arrive: their results then depend on the operand order,
// and std::clamp's unordered bounds are undefined behaviour.
#include <cmath>

namespace vesk_math {

inline float min_ignoring_nan(float a, float b) { return std::fmin(a, b); }
inline float max_ignoring_nan(float a, float b) { return std::fmax(a, b); }
// [lo, hi] through max then min: a NaN `x` gives `lo`.
inline float clamp_ignoring_nan(float x, float lo, float hi) { return std::fmin(std::fmax(x, lo), hi); }

}  // namespace vesk_math
