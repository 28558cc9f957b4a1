#pragma once
// Float helpers shared by the particle code. Minimum and maximum follow fmin/fmax (the math
// library's NaN-ignoring forms): a NaN operand yields the other one, so a NaN setting falls back to
// the bound it is compared with.
#include <cmath>

#include "framework/math/nan_ignoring.h"
#include "framework/math/vector.h"

namespace vesk_fx {

// [lo, hi] through fmax then fmin; never the precondition of std::clamp, so unordered or NaN
// bounds give a defined (if meaningless) value instead of undefined behaviour.
inline float clamp_between(float x, float lo, float hi) { return vesk_math::clamp_ignoring_nan(x, lo, hi); }

// [0, 1] with NaN read as 0.
inline float clamp_unit(float x) { return clamp_between(x, 0.0f, 1.0f); }

inline vesk_math::Vec3 add(vesk_math::Vec3 a, vesk_math::Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vesk_math::Vec3 scaled(vesk_math::Vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline vesk_math::Vec3 divided(vesk_math::Vec3 v, float s) { return {v.x / s, v.y / s, v.z / s}; }
inline float length_squared(vesk_math::Vec3 v) { return vesk_math::dot(v, v); }
inline float length(vesk_math::Vec3 v) { return std::sqrt(length_squared(v)); }

}  // namespace vesk_fx
