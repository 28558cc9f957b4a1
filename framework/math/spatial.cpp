/*
 * Moves boxes through affine matrices and turns a view-projection matrix into normalised culling
 * planes, both reading Mat4 as column-major: `m.at(3, j)` is the translation and `row` strides by
 * 4.
 */
#include "framework/math/spatial.h"

#include <cmath>
#include <limits>

namespace vesk_math {

Aabb transform_aabb(const Aabb& box, const Mat4& m) {
  if (box.empty()) return box;
  std::array<float, 3> lo = {m.at(3, 0), m.at(3, 1), m.at(3, 2)};
  std::array<float, 3> hi = lo;
  const std::array<float, 3> in_min = {box.min.x, box.min.y, box.min.z};
  const std::array<float, 3> in_max = {box.max.x, box.max.y, box.max.z};
  // Taking the smaller and larger product per matrix entry avoids transforming eight corners: e =
  // -2 over [1, 3] adds -6 to lo and -2 to hi.
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      const float e = m.at(i, j);
      const float a = e * in_min[i];
      const float b = e * in_max[i];
      lo[j] += std::fmin(a, b);
      hi[j] += std::fmax(a, b);
    }
  }
  return {{lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}};
}

namespace {

Plane row(const Mat4& m, std::size_t k) { return {m.m[k], m.m[k + 4], m.m[k + 8], m.m[k + 12]}; }
Plane operator+(Plane p, Plane q) { return {p.a + q.a, p.b + q.b, p.c + q.c, p.d + q.d}; }
Plane operator-(Plane p, Plane q) { return {p.a - q.a, p.b - q.b, p.c - q.c, p.d - q.d}; }

Plane normalized(Plane p) {
  const float length = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
  // The negated comparison also catches a NaN length, which `length <= 1e-12f` would let through.
  if (!(length > 1e-12f) || !std::isfinite(length)) {
    return {0.0f, 1.0f, 0.0f, std::numeric_limits<float>::infinity()};
  }
  return {p.a / length, p.b / length, p.c / length, p.d / length};
}

}  // namespace

FrustumPlanes frustum_planes(const Mat4& vp) {
  // Clip x ≥ -w becomes r3 + r0 ≥ 0 and x ≤ w becomes r3 - r0 ≥ 0; depth starts at 0, so near is
  // r2 alone.
  const Plane r0 = row(vp, 0), r1 = row(vp, 1), r2 = row(vp, 2), r3 = row(vp, 3);
  return {normalized(r3 + r0), normalized(r3 - r0), normalized(r3 + r1),
          normalized(r3 - r1), normalized(r2),      normalized(r3 - r2)};
}

}  // namespace vesk_math
