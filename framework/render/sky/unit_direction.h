#pragma once
// A direction scaled to unit length, or `fallback` when the reciprocal of its length is not a
// finite positive number (a zero, huge or non-finite vector).
#include <cmath>

#include "framework/math/vector.h"

namespace vesk_render::sky {

inline vesk_math::Vec3 unit_direction_or(vesk_math::Vec3 v, vesk_math::Vec3 fallback) {
  const float inverse = 1.0f / std::sqrt(vesk_math::dot(v, v));
  if (!std::isfinite(inverse) || !(inverse > 0.0f)) return fallback;
  return {v.x * inverse, v.y * inverse, v.z * inverse};
}

}  // namespace vesk_render::sky
