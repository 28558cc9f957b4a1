/*
 * Turns a glTF node into a translation, rotation and scale. A node with a matrix goes through
 * decompose_node_matrix, which takes translation from the last column, scale from the lengths of
 * the first three, and rotation from those columns once scale is divided out. A node without one
 * has its written fields copied over a default transform. The helpers pass columns by value and
 * share no state.
 */
#include "framework/assets/gltf/node_transform.h"

#include <cmath>
#include <limits>

namespace vesk_assets::gltf {

namespace node_transform_detail {

struct Column3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The array is column by column, so column 1 starts at element 4; the fourth number of the column
// is left out.
Column3 column_of(const std::array<float, 16>& m, std::size_t column) {
  return {m[column * 4], m[column * 4 + 1], m[column * 4 + 2]};
}

float length_of(Column3 c) { return std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z); }

Column3 scaled(Column3 c, float by) { return {c.x * by, c.y * by, c.z * by}; }

// +1 for a positive or +0 determinant, -1 for a negative or -0 one, NaN stays NaN.
float sign_of(float determinant) {
  if (std::isnan(determinant)) return std::numeric_limits<float>::quiet_NaN();
  return std::copysign(1.0f, determinant);
}

// The rotation of an orthonormal 3x3 matrix; mIJ is column I, row J.
vesk_math::Quat rotation_of(Column3 c0, Column3 c1, Column3 c2) {
  // The caller must already have divided out scale and mirroring. The signs of the diagonal terms
  // choose the branch so that f is at least 1, which keeps the root and the division well away
  // from zero. For the identity, m22 = 1 and t = 2, so f = 2 + 2 = 4, k = 0.25 and w = 4 * 0.25 =
  // 1.
  const float m00 = c0.x, m01 = c0.y, m02 = c0.z;
  const float m10 = c1.x, m11 = c1.y, m12 = c1.z;
  const float m20 = c2.x, m21 = c2.y, m22 = c2.z;
  const auto times = [](float x, float y, float z, float w, float f) {
    const float k = 0.5f / std::sqrt(f);
    return vesk_math::Quat{x * k, y * k, z * k, w * k};
  };
  if (m22 <= 0.0f) {
    const float t = m11 - m00;
    const float u = 1.0f - m22;
    if (t <= 0.0f) {
      const float f = u - t;
      return times(f, m01 + m10, m02 + m20, m12 - m21, f);
    }
    const float f = u + t;
    return times(m01 + m10, f, m12 + m21, m20 - m02, f);
  }
  const float t = m11 + m00;
  const float u = 1.0f + m22;
  if (t <= 0.0f) {
    const float f = u - t;
    return times(m02 + m20, m12 + m21, f, m01 - m10, f);
  }
  const float f = u + t;
  return times(m12 - m21, m20 - m02, m01 - m10, f, f);
}

}  // namespace node_transform_detail

vesk_math::Transform3d decompose_node_matrix(const std::array<float, 16>& matrix) {
  using namespace node_transform_detail;
  const Column3 c0 = column_of(matrix, 0);
  const Column3 c1 = column_of(matrix, 1);
  const Column3 c2 = column_of(matrix, 2);
  const float cross_x = c1.y * c2.z - c1.z * c2.y;
  const float cross_y = c1.z * c2.x - c1.x * c2.z;
  const float cross_z = c1.x * c2.y - c1.y * c2.x;
  const float determinant = c0.x * cross_x + c0.y * cross_y + c0.z * cross_z;

  vesk_math::Transform3d out;
  out.translation = {matrix[12], matrix[13], matrix[14]};
  // A rotation cannot mirror, so the determinant's sign goes into x, and dividing c0 by that
  // negative scale flips it back to a right-handed set. A matrix mirroring y alone gives scale
  // (-1, 1, 1) and a half turn about z, which together are the same mirror.
  out.scale = {sign_of(determinant) * length_of(c0), length_of(c1), length_of(c2)};
  out.rotation = rotation_of(scaled(c0, 1.0f / out.scale.x), scaled(c1, 1.0f / out.scale.y),
                             scaled(c2, 1.0f / out.scale.z));
  return out;
}

vesk_math::Transform3d node_local_transform(const Node& node) {
  if (node.matrix) return decompose_node_matrix(*node.matrix);
  vesk_math::Transform3d out;
  if (node.translation) out.translation = {(*node.translation)[0], (*node.translation)[1], (*node.translation)[2]};
  if (node.rotation) {
    const auto& r = *node.rotation;
    const float length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
    out.rotation = {r[0] / length, r[1] / length, r[2] / length, r[3] / length};
  }
  if (node.scale) out.scale = {(*node.scale)[0], (*node.scale)[1], (*node.scale)[2]};
  return out;
}

}  // namespace vesk_assets::gltf
