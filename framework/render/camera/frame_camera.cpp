/*
 * Builds the projection and view-projection matrices of a frame camera. The projection variant
 * picks the formula, and entries are written as at(column, row). Vectors are columns, so in the
 * product the view on the right acts first and the projection second.
 */
#include "framework/render/camera/frame_camera.h"

#include <cmath>

#include "framework/base/overloaded.h"
#include "framework/math/nan_ignoring.h"
#include "framework/math/transform.h"

namespace vesk_render::camera {

namespace {

using vesk_math::Mat4;

// The smallest perspective aspect: a collapsed target must not divide by zero.
constexpr float kMinPerspectiveAspect = 0.01f;

}  // namespace

Mat4 camera_projection(const FrameCamera& camera) {
  const float near = camera.near;
  const float far = camera.far;
  // Entries that the chosen branch doesn't write are expected to stay zero.
  Mat4 p;
  std::visit(vesk::Overloaded{
                 [&](const PerspectiveProjection& perspective) {
                   // Aspects of 0, -3 and NaN all come out as 0.01 here.
                   const float aspect = vesk_math::max_ignoring_nan(camera.aspect, kMinPerspectiveAspect);
                   const float half = perspective.fov_y / 2.0f;
                   const float f = std::cos(half) / std::sin(half);
                   p.at(0, 0) = f / aspect;
                   p.at(1, 1) = f;
                   p.at(2, 2) = -far / (far - near);
                   // Copies -z into clip w, so a point 101 units ahead is divided by 101.
                   p.at(2, 3) = -1.0f;
                   p.at(3, 2) = -near * far / (far - near);
                 },
                 [&](const OrthographicProjection& orthographic) {
                   const float h = orthographic.half_height;
                   p.at(0, 0) = 1.0f / (camera.aspect * h);
                   p.at(1, 1) = 1.0f / h;
                   p.at(2, 2) = -1.0f / (far - near);
                   p.at(3, 2) = -near / (far - near);
                   // Keeps w at 1: no division by distance, so size doesn't change with depth.
                   p.at(3, 3) = 1.0f;
                 },
             },
             camera.projection);
  return p;
}

Mat4 camera_view_proj(const FrameCamera& camera) {
  return vesk_math::mat4_multiply(camera_projection(camera),
                               vesk_math::mat4_look_at(camera.eye, camera.target, camera.up));
}

}  // namespace vesk_render::camera
