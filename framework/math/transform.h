#pragma once
// Where an entity sits: its transform, and the matrices the renderers build from it.
#include "framework/base/type_identity.h"
#include "framework/math/vector.h"

namespace vesk_math {

// Placement of a 3D entity. The rotation is used as given (not normalised), so a quaternion that
// is not of unit length also scales and shears.
struct Transform3d {
  Vec3 translation{};
  Quat rotation{};
  Vec3 scale{1.0f, 1.0f, 1.0f};
  friend bool operator==(const Transform3d&, const Transform3d&) = default;
};

// Placement of a 2D entity: scaled first, then rotated counter-clockwise by `rotation` radians,
// then moved.
struct Transform2d {
  Vec2 translation{};
  float rotation = 0.0f;
  Vec2 scale{1.0f, 1.0f};
  friend bool operator==(const Transform2d&, const Transform2d&) = default;
};

Mat4 transform3d_to_mat4(const Transform3d& t);

// The 2D transform as a 4×4 matrix in the z = 0 plane, so 2D and 3D content share one shader path.
Mat4 transform2d_to_mat4(const Transform2d& t);

// The state between two snapshots for rendering between fixed simulation steps: translation and
// scale linearly, rotation along the shorter way round. t = 0 gives `from`, t = 1 gives `to`.
Transform2d interpolate(const Transform2d& from, const Transform2d& to, float t);
// The same in 3D; the rotation is the normalised linear blend of the two quaternions, the second
// negated first when they lie more than half a turn apart.
Transform3d interpolate(const Transform3d& from, const Transform3d& to, float t);

// Right-handed view matrix: the camera at `eye` looks down its −z axis towards `target`. An eye
// equal to the target, or an up direction parallel to the view, gives non-finite entries.
Mat4 mat4_look_at(Vec3 eye, Vec3 target, Vec3 up);

// a × b, column-major: each entry sums a(k, row) × b(column, k) in ascending k. One order for every
// caller, since hierarchy propagation and camera matrices are compared bit for bit.
Mat4 mat4_multiply(const Mat4& a, const Mat4& b);

// The inverse by cofactors over the determinant. Nothing refuses a singular matrix: its inverse
// has non-finite entries, so callers that must not see those test the determinant first.
Mat4 mat4_inverse(const Mat4& m);

// The determinant of the upper 3×3 part: the signed volume the matrix's three axes span.
float mat4_determinant3(const Mat4& m);

// The rotation whose basis (the images of +X, +Y, +Z) is the three orthonormal columns given, by
// the trace-based conversion: the largest of w, x, y and z (chosen by the trace and the diagonal's
// signs) is taken from the diagonal, so no branch divides by a small number.
Quat quat_from_basis(Vec3 x, Vec3 y, Vec3 z);

}  // namespace vesk_math

// The names registries and messages use for the transforms.
template <>
struct vesk::TypeName<vesk_math::Transform3d> : vesk::NamedAs<"vesk_math::Transform3d"> {};
template <>
struct vesk::TypeName<vesk_math::Transform2d> : vesk::NamedAs<"vesk_math::Transform2d"> {};
