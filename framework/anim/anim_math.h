#pragma once
// The vector and quaternion arithmetic the animation code shares. Quaternions are (x, y, z, w);
// products follow the Hamilton convention, so a * b applies b first, then a. Minimum, maximum
// and clamp follow fmin/fmax: a NaN operand yields the other one.
#include <cmath>

#include "framework/math/nan_ignoring.h"
#include "framework/math/vector.h"

namespace vesk_anim {

using vesk_math::Quat;
using vesk_math::Vec3;

inline float min_float(float a, float b) { return vesk_math::min_ignoring_nan(a, b); }
inline float max_float(float a, float b) { return vesk_math::max_ignoring_nan(a, b); }
inline float clamp_float(float x, float lo, float hi) { return vesk_math::clamp_ignoring_nan(x, lo, hi); }

inline Vec3 vec_add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 vec_sub(Vec3 a, Vec3 b) { return a - b; }
inline Vec3 vec_scale(Vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline Vec3 vec_mul(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float vec_dot(Vec3 a, Vec3 b) { return vesk_math::dot(a, b); }
inline Vec3 vec_cross(Vec3 a, Vec3 b) { return vesk_math::cross(a, b); }
inline float vec_length(Vec3 v) { return std::sqrt(vec_dot(v, v)); }
inline Vec3 vec_lerp(Vec3 a, Vec3 b, float t) { return vec_add(vec_scale(b, t), vec_scale(a, 1.0f - t)); }

// The unit vector along v, or `fallback` when v has no usable length (zero, infinite or NaN).
inline Vec3 vec_normalise_or(Vec3 v, Vec3 fallback) {
  const float length = vec_length(v);
  if (!(length > 0.0f) || !std::isfinite(length)) return fallback;
  return vec_scale(v, 1.0f / length);
}

inline float quat_dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline Quat quat_negate(Quat q) { return {-q.x, -q.y, -q.z, -q.w}; }
inline Quat quat_conjugate(Quat q) { return {-q.x, -q.y, -q.z, q.w}; }
inline Quat quat_scale(Quat q, float s) { return {q.x * s, q.y * s, q.z * s, q.w * s}; }
inline Quat quat_add(Quat a, Quat b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }

inline Quat quat_mul(Quat a, Quat b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
      a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
      a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
  };
}

// Divided by its length when the squared length is above 1e-12, else the identity: a rotation
// that has decayed to nothing means "no turn" rather than a division by zero.
inline Quat quat_normalise(Quat q) {
  const float squared = quat_dot(q, q);
  if (!(squared > 1e-12f)) return Quat{};
  return quat_scale(q, 1.0f / std::sqrt(squared));
}

// v turned by q (q taken as a unit quaternion).
inline Vec3 quat_rotate(Quat q, Vec3 v) {
  const Vec3 u{q.x, q.y, q.z};
  const Vec3 t = vec_scale(vec_cross(u, v), 2.0f);
  return vec_add(vec_add(v, vec_scale(t, q.w)), vec_cross(u, t));
}

// The turn by `angle` radians about the unit axis k.
inline Quat quat_from_axis_angle(Vec3 k, float angle) {
  const float s = std::sin(angle * 0.5f);
  return {k.x * s, k.y * s, k.z * s, std::cos(angle * 0.5f)};
}

// Some unit vector perpendicular to the unit vector u.
inline Vec3 any_perpendicular(Vec3 u) {
  const Vec3 other = std::fabs(u.x) < 0.9f ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{0.0f, 1.0f, 0.0f};
  return vec_normalise_or(vec_cross(u, other), Vec3{0.0f, 0.0f, 1.0f});
}

}  // namespace vesk_anim
