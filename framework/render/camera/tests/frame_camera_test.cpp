/*
 * Pins the camera matrices and the defaults of the camera record. Both projections are checked
 * entry by entry, and the combined matrix is checked by sending a point through it and through its
 * two factors in turn. Matrices are read as at(column, row) throughout, which the helpers here
 * depend on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "framework/math/transform.h"
#include "framework/render/camera/frame_camera.h"

namespace vesk_render::camera {
namespace {

using vesk_math::Mat4;

std::array<float, 4> column_of(const Mat4& m, std::size_t c) { return {m.at(c, 0), m.at(c, 1), m.at(c, 2), m.at(c, 3)}; }

TEST(CameraProjection, PerspectiveColumns) {
  FrameCamera camera;
  // A right angle: half of it is 45 degrees, whose cosine over sine is 1, so with aspect 1 both
  // scales are 1.
  camera.projection = PerspectiveProjection{std::numbers::pi_v<float> / 2.0f};
  camera.aspect = 1.0f;
  camera.near = 1.0f;
  camera.far = 101.0f;
  const Mat4 p = camera_projection(camera);
  EXPECT_NEAR(p.at(0, 0), 1.0f, 1e-6f);
  EXPECT_NEAR(p.at(1, 1), 1.0f, 1e-6f);
  // -far / (far - near) is -101 / 100 = -1.01.
  EXPECT_EQ(column_of(p, 2), (std::array<float, 4>{0.0f, 0.0f, -1.01f, -1.0f}));
  EXPECT_EQ(column_of(p, 3), (std::array<float, 4>{0.0f, 0.0f, -1.01f, 0.0f}));
  // Depth 0 at near and 1 at far.
  for (const auto& [z, depth] : {std::pair{-1.0f, 0.0f}, std::pair{-101.0f, 1.0f}}) {
    // The camera looks down -z, so the near plane is z = -1: 1.01 - 1.01 = 0. At z = -101 it is
    // 102.01 - 1.01 = 101, and w is also 101, giving depth 1.
    const float clip_z = p.at(2, 2) * z + p.at(3, 2);
    const float clip_w = p.at(2, 3) * z;
    EXPECT_NEAR(clip_z / clip_w, depth, 1e-6f) << z;
  }
}

TEST(CameraProjection, ACollapsedOrNanPerspectiveAspectIsAHundredth) {
  FrameCamera reference;
  reference.aspect = 0.01f;
  // Entry (0, 0) is the only one that the aspect enters, so it is enough to compare. The match can
  // be exact because the floored aspect is the same float as the reference's.
  const float expected = camera_projection(reference).at(0, 0);
  for (const float aspect : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    FrameCamera camera;
    camera.aspect = aspect;
    EXPECT_EQ(camera_projection(camera).at(0, 0), expected) << aspect;
  }
}

TEST(CameraProjection, OrthographicColumns) {
  FrameCamera camera;
  camera.projection = OrthographicProjection{2.0f};
  camera.aspect = 0.5f;  // no floor for orthographic views
  camera.near = 1.0f;
  camera.far = 5.0f;
  const Mat4 p = camera_projection(camera);
  // 1 / (0.5 * 2) = 1; a half height of 2 makes the vertical scale 0.5.
  EXPECT_EQ(column_of(p, 0), (std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(column_of(p, 1), (std::array<float, 4>{0.0f, 0.5f, 0.0f, 0.0f}));
  EXPECT_EQ(column_of(p, 2), (std::array<float, 4>{0.0f, 0.0f, -0.25f, 0.0f}));
  // Both depth entries are -1 / 4 and w stays 1, so z = -1 gives 0.25 - 0.25 = 0 and z = -5 gives
  // 1.25 - 0.25 = 1.
  EXPECT_EQ(column_of(p, 3), (std::array<float, 4>{0.0f, 0.0f, -0.25f, 1.0f}));
}

TEST(CameraProjection, ViewProjectionIsProjectionTimesLookAt) {
  FrameCamera camera;  // the draw list's default camera
  const Mat4 view_proj = camera_view_proj(camera);
  const Mat4 view = vesk_math::mat4_look_at(camera.eye, camera.target, camera.up);
  const Mat4 proj = camera_projection(camera);
  // The target lands in the centre of the view, between the depth planes.
  const auto transform = [](const Mat4& m, std::array<float, 4> v) {
    std::array<float, 4> r{};
    for (std::size_t row = 0; row < 4; ++row) {
      // The column is the first index, so each output row sums over k as the column.
      for (std::size_t k = 0; k < 4; ++k) r[row] += m.at(k, row) * v[k];
    }
    return r;
  };
  const auto clip = transform(view_proj, {0.0f, 0.0f, 0.0f, 1.0f});
  const auto twice = transform(proj, transform(view, {0.0f, 0.0f, 0.0f, 1.0f}));
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(clip[i], twice[i], 1e-5f) << i;
  EXPECT_NEAR(clip[0], 0.0f, 1e-5f);
  EXPECT_NEAR(clip[1], 0.0f, 1e-5f);
  // The target is about 16.1 units from the eye, well between near 0.1 and far 500.
  EXPECT_GT(clip[2] / clip[3], 0.0f);
  EXPECT_LT(clip[2] / clip[3], 1.0f);
}

TEST(FrameCameraDefaults, MatchTheDrawListAndANeutralPostChain) {
  const FrameCamera camera;
  EXPECT_EQ(camera.projection, (FrameProjection{PerspectiveProjection{1.0471976f}}));
  // The index doubles as the draw list's projection kind, so reordering the variant's alternatives
  // breaks this.
  EXPECT_EQ(camera.projection.index(), 1u);
  EXPECT_EQ(camera.near, 0.1f);
  EXPECT_EQ(camera.far, 500.0f);
  EXPECT_EQ(camera.eye, (vesk_math::Vec3{0.0f, 8.0f, 14.0f}));
  EXPECT_EQ(camera.aspect, 1.7777778f);
  EXPECT_EQ(camera.view.manual_exposure, 1.0f);
  EXPECT_EQ(camera.view.ao_quality, 255);
  EXPECT_EQ(camera.view.exposure_mode, 0u);
  EXPECT_EQ(camera.view.bloom_mode, 0u);
  EXPECT_EQ(camera.view.custom_passes[7], CustomPassRef{});
}

}  // namespace
}  // namespace vesk_render::camera
