#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "framework/math/spatial.h"
#include "framework/math/transform.h"

namespace vesk_math {
namespace {

void expect_near(const Mat4& got, const Mat4& want, float tolerance = 1e-6f) {
  for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], want.m[i], tolerance) << "element " << i;
}

void expect_near(const Plane& got, const Plane& want, float tolerance = 1e-6f) {
  EXPECT_NEAR(got.a, want.a, tolerance);
  EXPECT_NEAR(got.b, want.b, tolerance);
  EXPECT_NEAR(got.c, want.c, tolerance);
  if (std::isinf(want.d)) {
    EXPECT_EQ(got.d, want.d);
  } else {
    EXPECT_NEAR(got.d, want.d, tolerance);
  }
}

Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (std::size_t c = 0; c < 4; ++c)
    for (std::size_t row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (std::size_t k = 0; k < 4; ++k) sum += a.at(k, row) * b.at(c, k);
      r.at(c, row) = sum;
    }
  return r;
}

Vec3 apply(const Mat4& m, Vec3 p) {
  return {m.at(0, 0) * p.x + m.at(1, 0) * p.y + m.at(2, 0) * p.z + m.at(3, 0),
          m.at(0, 1) * p.x + m.at(1, 1) * p.y + m.at(2, 1) * p.z + m.at(3, 1),
          m.at(0, 2) * p.x + m.at(1, 2) * p.y + m.at(2, 2) * p.z + m.at(3, 2)};
}

TEST(Transform3d, BuildsTheMatrixColumnByColumn) {
  EXPECT_EQ(transform3d_to_mat4(Transform3d{}), Mat4::identity());

  // 90 degrees about z with scale 2 turns the x axis into (0, 2, 0).
  const Transform3d turned{.translation = {1, 2, 3}, .rotation = {0, 0, 0.70710677f, 0.70710677f}, .scale = {2, 2, 2}};
  Mat4 want;
  want.m = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
  expect_near(transform3d_to_mat4(turned), want);

  // A quaternion of length 2 is used as given: it scales as well (by 1 − 2·4 on the axes here).
  const Mat4 unnormalised = transform3d_to_mat4({.rotation = {0, 0, 0, 2}});
  EXPECT_EQ(unnormalised.at(0, 0), 1.0f);
  EXPECT_EQ(unnormalised.at(2, 2), 1.0f);
  const Mat4 long_axis = transform3d_to_mat4({.rotation = {0, 0, 2, 0}});
  EXPECT_EQ(long_axis.at(0, 0), -7.0f);
}

TEST(LookAt, PlacesTheCameraLookingDownMinusZ) {
  Mat4 want = Mat4::identity();
  want.at(3, 2) = -5.0f;
  expect_near(mat4_look_at({0, 0, 5}, {0, 0, 0}, {0, 1, 0}), want);

  // From the side: the target lands on the camera's −z axis at the eye distance, and up stays up.
  const Mat4 side = mat4_look_at({3, 1, 0}, {0, 1, 0}, {0, 1, 0});
  const Vec3 target_seen = apply(side, {0, 1, 0});
  EXPECT_NEAR(target_seen.x, 0.0f, 1e-6f);
  EXPECT_NEAR(target_seen.y, 0.0f, 1e-6f);
  EXPECT_NEAR(target_seen.z, -3.0f, 1e-6f);
  const Vec3 above_seen = apply(side, {0, 2, 0});
  EXPECT_NEAR(above_seen.y, 1.0f, 1e-6f);

  // An eye on the target has no view direction.
  const Mat4 degenerate = mat4_look_at({1, 1, 1}, {1, 1, 1}, {0, 1, 0});
  EXPECT_FALSE(std::isfinite(degenerate.at(0, 0)));
}

TEST(Transform2d, MatrixAndInterpolation) {
  const Transform2d t{.translation = {5, 6}, .rotation = std::numbers::pi_v<float> / 2, .scale = {2, 3}};
  const Mat4 m = transform2d_to_mat4(t);
  // x axis → (0, 2), y axis → (−3, 0), translation in the fourth column.
  EXPECT_NEAR(m.at(0, 0), 0.0f, 1e-6f);
  EXPECT_NEAR(m.at(0, 1), 2.0f, 1e-6f);
  EXPECT_NEAR(m.at(1, 0), -3.0f, 1e-6f);
  EXPECT_NEAR(m.at(1, 1), 0.0f, 1e-6f);
  EXPECT_EQ(m.at(3, 0), 5.0f);
  EXPECT_EQ(m.at(3, 1), 6.0f);
  EXPECT_EQ(transform2d_to_mat4(Transform2d{}), Mat4::identity());

  const Transform2d a{.translation = {0, 0}, .rotation = 3.0f, .scale = {1, 1}};
  const Transform2d b{.translation = {0.1f, 10}, .rotation = -3.0f, .scale = {3, 1}};
  EXPECT_EQ(interpolate(a, b, 0.0f), a);
  EXPECT_EQ(interpolate(a, b, 1.0f), b);
  const Transform2d half = interpolate(a, b, 0.5f);
  EXPECT_NEAR(half.translation.y, 5.0f, 1e-6f);
  EXPECT_NEAR(half.scale.x, 2.0f, 1e-6f);
  // From 3 to −3 radians the short way passes through π, not through 0.
  EXPECT_NEAR(std::cos(half.rotation), -1.0f, 1e-4f);

  // In 3D: a quarter turn about z given as its negated quaternion still blends the short way, to an
  // eighth turn, of unit length.
  const Transform3d from{.translation = {0, 0, 0}, .rotation = {0, 0, 0, 1}, .scale = {1, 1, 1}};
  const Transform3d to{.translation = {2, 4, 6}, .rotation = {0, 0, -0.70710677f, -0.70710677f}, .scale = {3, 1, 1}};
  EXPECT_EQ(interpolate(from, to, 0.0f), from);
  EXPECT_EQ(interpolate(from, to, 1.0f), to);
  const Transform3d mid = interpolate(from, to, 0.5f);
  EXPECT_NEAR(mid.translation.z, 3.0f, 1e-6f);
  EXPECT_NEAR(mid.scale.x, 2.0f, 1e-6f);
  EXPECT_NEAR(mid.rotation.z, 0.38268343f, 1e-6f);
  EXPECT_NEAR(mid.rotation.w, 0.92387953f, 1e-6f);
}

TEST(Aabb, TransformsThroughAffineMatrices) {
  const Transform3d turned{.translation = {10, 0, 0}, .rotation = {0, 0, 0.70710677f, 0.70710677f}};
  const Aabb unit{{0, 0, 0}, {1, 1, 1}};
  const Aabb moved = transform_aabb(unit, transform3d_to_mat4(turned));
  EXPECT_NEAR(moved.min.x, 9.0f, 1e-6f);
  EXPECT_NEAR(moved.min.y, 0.0f, 1e-6f);
  EXPECT_NEAR(moved.min.z, 0.0f, 1e-6f);
  EXPECT_NEAR(moved.max.x, 10.0f, 1e-6f);
  EXPECT_NEAR(moved.max.y, 1.0f, 1e-6f);
  EXPECT_NEAR(moved.max.z, 1.0f, 1e-6f);

  // A negative scale swaps the ends on that axis.
  const Aabb mirrored = transform_aabb({{1, 2, 3}, {4, 5, 6}}, transform3d_to_mat4({.scale = {-1, 2, 1}}));
  EXPECT_EQ(mirrored, (Aabb{{-4, 4, 3}, {-1, 10, 6}}));

  const Aabb empty{{1, 0, 0}, {0, 1, 1}};
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(transform_aabb(empty, transform3d_to_mat4(turned)), empty);
}

TEST(FrustumPlanes, OfIdentityAndDegenerateMatrices) {
  const FrustumPlanes planes = frustum_planes(Mat4::identity());
  const Plane want[6] = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0, 0, 1, 0}, {0, 0, -1, 1}};
  for (std::size_t i = 0; i < 6; ++i) expect_near(planes[i], want[i]);

  Mat4 flat = Mat4::identity();
  flat.m[2] = flat.m[6] = flat.m[10] = flat.m[14] = 0.0f;
  const float inf = std::numeric_limits<float>::infinity();
  expect_near(frustum_planes(flat)[4], {0, 1, 0, inf});

  Mat4 poisoned = Mat4::identity();
  poisoned.m[0] = std::numeric_limits<float>::quiet_NaN();
  expect_near(frustum_planes(poisoned)[0], {0, 1, 0, inf});
}

// A camera at (0, 0, 5) looking at the origin, 90 degrees vertical field of view, square
// aspect, depth 1 to 100 mapped to [0, 1].
TEST(FrustumPlanes, OfAKnownCameraKeepWhatItSees) {
  const float near = 1.0f, far = 100.0f;
  Mat4 projection;
  projection.at(0, 0) = 1.0f;  // cot(45°)
  projection.at(1, 1) = 1.0f;
  projection.at(2, 2) = far / (near - far);
  projection.at(2, 3) = -1.0f;
  projection.at(3, 2) = near * far / (near - far);
  const Mat4 view = mat4_look_at({0, 0, 5}, {0, 0, 0}, {0, 1, 0});
  const FrustumPlanes planes = frustum_planes(multiply(projection, view));

  const float s = std::sqrt(0.5f);
  expect_near(planes[0], {s, 0, -s, 5 * s}, 1e-5f);   // left: x = −(5 − z)
  expect_near(planes[1], {-s, 0, -s, 5 * s}, 1e-5f);  // right
  expect_near(planes[2], {0, s, -s, 5 * s}, 1e-5f);   // bottom
  expect_near(planes[3], {0, -s, -s, 5 * s}, 1e-5f);  // top
  expect_near(planes[4], {0, 0, -1, 4}, 1e-5f);       // near: z = 4
  expect_near(planes[5], {0, 0, 1, 95}, 1e-3f);       // far: z = −95 (f32 cancellation in w − z)

  const auto inside = [&](Vec3 p) {
    for (const Plane& q : planes)
      if (q.a * p.x + q.b * p.y + q.c * p.z + q.d < 0) return false;
    return true;
  };
  EXPECT_TRUE(inside({0, 0, 0}));
  EXPECT_TRUE(inside({4.9f, 0, 0}));
  EXPECT_FALSE(inside({5.1f, 0, 0}));
  EXPECT_FALSE(inside({0, 0, 4.5f}));    // between the eye and the near plane
  EXPECT_FALSE(inside({0, 0, -96.0f}));  // beyond the far plane
}

TEST(Mat4Inverse, UndoesAPlacementAndLeavesASingularOneNonFinite) {
  const Transform3d placed{{3.0f, -2.0f, 5.0f}, {0.2f, 0.4f, -0.1f, 0.8888194f}, {2.0f, 0.5f, -3.0f}};
  const Mat4 m = transform3d_to_mat4(placed);
  expect_near(mat4_multiply(mat4_inverse(m), m), Mat4::identity(), 1e-5f);
  expect_near(mat4_multiply(m, mat4_inverse(m)), Mat4::identity(), 1e-5f);
  EXPECT_NEAR(mat4_determinant3(m), 2.0f * 0.5f * -3.0f, 1e-4f) << "the scales' product, sign kept";

  Mat4 flat = Mat4::identity();
  flat.at(1, 1) = 0.0f;
  EXPECT_EQ(mat4_determinant3(flat), 0.0f);
  EXPECT_FALSE(std::isfinite(mat4_inverse(flat).m[0]));
}

TEST(QuatFromBasis, RebuildsRotationsOnEveryBranch) {
  // Half turns about each axis reach the branches where x, y or z is the largest component.
  const float h = std::numbers::sqrt2_v<float> / 2.0f;
  const Quat rotations[] = {
      {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, h, 0.0f, h},      {1.0f, 0.0f, 0.0f, 0.0f},
      {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.5f, -0.5f, 0.5f, 0.5f},
  };
  for (const Quat& q : rotations) {
    const Mat4 m = transform3d_to_mat4({{}, q, {1.0f, 1.0f, 1.0f}});
    const Quat got = quat_from_basis({m.at(0, 0), m.at(0, 1), m.at(0, 2)}, {m.at(1, 0), m.at(1, 1), m.at(1, 2)},
                                     {m.at(2, 0), m.at(2, 1), m.at(2, 2)});
    // q and -q are one rotation: compare the matrices they give.
    expect_near(transform3d_to_mat4({{}, got, {1.0f, 1.0f, 1.0f}}), m, 1e-5f);
    EXPECT_NEAR(got.x * got.x + got.y * got.y + got.z * got.z + got.w * got.w, 1.0f, 1e-5f);
  }
}

}  // namespace
}  // namespace vesk_math
