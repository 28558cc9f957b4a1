/*
 * Builds matrices from placements, blends two placements for a moment between them, and combines,
 * inverts or reads rotations out of matrices. The functions share no state and depend on no call
 * order; a caller typically blends two placements with interpolate, turns the result into a matrix
 * and multiplies it with others. The brace lists and flat indices follow Mat4's layout, where
 * entry (column, row) is m[column * 4 + row], so a written line of four is a column. Bad input is
 * not reported: a zero-length direction or a zero determinant passes through the divisions and
 * shows as non-finite entries.
 */
#include "framework/math/transform.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace vesk_math {

Mat4 transform3d_to_mat4(const Transform3d& t) {
  const auto [x, y, z, w] = t.rotation;
  const Vec3 s = t.scale;
  Mat4 r;
  // The scale multiplies whole columns, which makes it act before the rotation, along the entity's
  // own axes. Scaling rows instead would stretch along the parent's axes.
  r.m = {
      s.x * (1.0f - 2.0f * (y * y + z * z)), s.x * (2.0f * (x * y + z * w)), s.x * (2.0f * (x * z - y * w)), 0.0f,
      s.y * (2.0f * (x * y - z * w)), s.y * (1.0f - 2.0f * (x * x + z * z)), s.y * (2.0f * (y * z + x * w)), 0.0f,
      s.z * (2.0f * (x * z + y * w)), s.z * (2.0f * (y * z - x * w)), s.z * (1.0f - 2.0f * (x * x + y * y)), 0.0f,
      t.translation.x, t.translation.y, t.translation.z, 1.0f,
  };
  return r;
}

Mat4 transform2d_to_mat4(const Transform2d& t) {
  const float c = std::cos(t.rotation);
  const float s = std::sin(t.rotation);
  // Starting from the identity keeps z as it is: column 2 stays (0, 0, 1, 0) and no z offset is
  // added.
  Mat4 r = Mat4::identity();
  r.at(0, 0) = c * t.scale.x;
  r.at(0, 1) = s * t.scale.x;
  r.at(1, 0) = -s * t.scale.y;
  r.at(1, 1) = c * t.scale.y;
  r.at(3, 0) = t.translation.x;
  r.at(3, 1) = t.translation.y;
  return r;
}

Transform2d interpolate(const Transform2d& from, const Transform2d& to, float t) {
  // The ends exactly, which a + (b − a) × t does not promise.
  if (t <= 0.0f) return from;
  // Together the two tests clamp t, so nothing is extrapolated beyond the snapshots.
  if (t >= 1.0f) return to;
  const auto lerp = [t](float a, float b) { return a + (b - a) * t; };
  constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
  // The difference brought into [−π, π) so a turn past ±π does not spin the long way round.
  float delta = std::fmod(to.rotation - from.rotation, kTurn);
  // fmod keeps the dividend's sign, so delta lies within one turn of zero and a single correction
  // is enough. From 3 to −3 the difference −6 becomes about 0.283, and halfway the angle is about
  // 3.142. A difference of exactly π becomes −π, so a half turn runs clockwise.
  if (delta >= std::numbers::pi_v<float>) delta -= kTurn;
  if (delta < -std::numbers::pi_v<float>) delta += kTurn;
  // The blended angle is not wrapped: just before t = 1 the example above gives nearly 3.283,
  // while t = 1 returns −3, the same direction as a different number.
  return {
      .translation = {lerp(from.translation.x, to.translation.x), lerp(from.translation.y, to.translation.y)},
      .rotation = from.rotation + delta * t,
      .scale = {lerp(from.scale.x, to.scale.x), lerp(from.scale.y, to.scale.y)},
  };
}

Transform3d interpolate(const Transform3d& from, const Transform3d& to, float t) {
  if (t <= 0.0f) return from;
  if (t >= 1.0f) return to;
  const auto lerp = [t](float a, float b) { return a + (b - a) * t; };
  const Quat& a = from.rotation;
  Quat b = to.rotation;
  // q and −q are the same rotation, and a negative dot product means the blend would take the
  // longer arc. From (0, 0, 0, 1) to (0, 0, −0.707, −0.707) the dot is −0.707, so the second is
  // negated.
  if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f) b = Quat{-b.x, -b.y, -b.z, -b.w};
  Quat r{lerp(a.x, b.x), lerp(a.y, b.y), lerp(a.z, b.z), lerp(a.w, b.w)};
  // A straight blend between unit quaternions cuts inside the unit sphere. Halfway in the example
  // it is (0, 0, 0.354, 0.854) with length 0.924; left that short, transform3d_to_mat4 would
  // distort the entity.
  const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
  // Opposite unit quaternions cannot meet halfway after the flip; a zero length means the inputs
  // were not rotations, and they are kept as they came rather than divided by zero.
  if (length > 0.0f) r = Quat{r.x / length, r.y / length, r.z / length, r.w / length};
  return {
      .translation = {lerp(from.translation.x, to.translation.x), lerp(from.translation.y, to.translation.y),
                      lerp(from.translation.z, to.translation.z)},
      .rotation = r,
      .scale = {lerp(from.scale.x, to.scale.x), lerp(from.scale.y, to.scale.y), lerp(from.scale.z, to.scale.z)},
  };
}

// Applied to a point, the product acts with b first and then a.
Mat4 mat4_multiply(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (std::size_t column = 0; column < 4; ++column) {
    for (std::size_t row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (std::size_t k = 0; k < 4; ++k) sum += a.at(k, row) * b.at(column, k);
      r.at(column, row) = sum;
    }
  }
  return r;
}

Mat4 mat4_look_at(Vec3 eye, Vec3 target, Vec3 up) {
  const Vec3 f = normalize(target - eye);
  const Vec3 s = normalize(cross(f, up));
  // No normalize is needed, since s and f are already perpendicular unit vectors. This also means
  // `up` need be neither of unit length nor square to the view.
  const Vec3 u = cross(s, f);
  Mat4 r;
  // The axes s, u and −f go in as rows, the transpose that inverts an orthonormal basis. The last
  // column moves the eye to the origin: with the eye at (0, 0, 5) looking at the origin, dot(f,
  // eye) is −5, so the origin lands at z = −5.
  r.m = {
      s.x, u.x, -f.x, 0.0f,  //
      s.y, u.y, -f.y, 0.0f,  //
      s.z, u.z, -f.z, 0.0f,  //
      -dot(s, eye), -dot(u, eye), dot(f, eye), 1.0f,
  };
  return r;
}

// Works on the full 4×4 matrix without assuming an affine last row, so projections can be inverted
// too.
Mat4 mat4_inverse(const Mat4& matrix) {
  const std::array<float, 16>& m = matrix.m;
  std::array<float, 16> inv{};
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // The first row of the cofactor result times the first column of m gives the determinant,
  // reusing four values computed above. This relies on inv being stored already transposed.
  const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  const float scale = 1.0f / det;
  Mat4 r;
  for (std::size_t i = 0; i < 16; ++i) r.m[i] = inv[i] * scale;
  return r;
}

// Computed as x · (y × z), so translation has no influence. A negative result means the axes are
// mirrored: a unit rotation with scales 2, 0.5 and −3 gives −3.
float mat4_determinant3(const Mat4& m) {
  const Vec3 x{m.at(0, 0), m.at(0, 1), m.at(0, 2)};
  const Vec3 y{m.at(1, 0), m.at(1, 1), m.at(1, 2)};
  const Vec3 z{m.at(2, 0), m.at(2, 1), m.at(2, 2)};
  return dot(x, cross(y, z));
}

Quat quat_from_basis(Vec3 x, Vec3 y, Vec3 z) {
  // m(row, column) with the basis vectors as columns.
  const float m00 = x.x, m10 = x.y, m20 = x.z;
  const float m01 = y.x, m11 = y.y, m21 = y.z;
  const float m02 = z.x, m12 = z.y, m22 = z.z;
  const float trace = m00 + m11 + m22;
  if (trace > 0.0f) {
    // For a rotation, trace + 1 equals 4w², and m10 − m01 equals 4zw, so dividing by 4w leaves z.
    // A quarter turn about z has trace 1, s ≈ 2.83 and m10 − m01 = 2, giving z = w ≈ 0.707.
    const float s = std::sqrt(trace + 1.0f) * 2.0f;  // 4w
    return {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  }
  // Here w² is at most 1/4, so the largest of x², y² and z² is at least 1/4 and s is about 2 or
  // more. The chosen component comes out positive and w may be negative.
  if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;  // 4x
    return {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  }
  if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;  // 4y
    return {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  }
  const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;  // 4z
  return {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
}

}  // namespace vesk_math
