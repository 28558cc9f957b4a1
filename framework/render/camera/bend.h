#pragma once
// The curved-world bend: past `start` units from the eye the world drops away by curvature times
// the square of the distance beyond it, measured along the camera's horizontal forward
// (cylindrical) or radially in the XZ plane (spherical). Every scene vertex stage applies the
// same law before its view-projection; culling and batching bend bounding spheres with it.
#include <array>
#include <optional>

#include "framework/math/vector.h"
#include "framework/render/camera/frame_camera.h"

namespace vesk_render::camera {

struct BendGpuParams;

struct BendView {
  float curvature = 0.0f;  // 0 switches the bend off; negative bends upwards
  float start = 0.0f;
  bool cylindrical = false;
  friend bool operator==(const BendView&, const BendView&) = default;

  // Nothing when the bend is off: curvature 0 or not finite, or start not finite.
  std::optional<BendGpuParams> gpu_params(const FrameCamera& camera) const;
  // The bent position of a world position: y lowered by the law, x and z unchanged.
  static vesk_math::Vec3 apply(const BendGpuParams& params, vesk_math::Vec3 position);
};

struct BendGpuParams {
  // The horizontal forward (x, z) of a cylindrical bend; (0, 0) for a spherical one.
  std::array<float, 2> forward{};
  vesk_math::Vec3 eye;
  BendView view;
  friend bool operator==(const BendGpuParams&, const BendGpuParams&) = default;
};

// The distance the law measures from the eye to `position` (x and z used).
float bend_distance(const BendGpuParams& params, vesk_math::Vec3 position);

struct BentSphere {
  vesk_math::Vec3 centre;
  float radius = 0.0f;
  friend bool operator==(const BentSphere&, const BentSphere&) = default;
};
// The centre bent by the law and a radius grown so that the sphere still holds the bent geometry.
BentSphere bend_bounding_sphere(const BendGpuParams& params, vesk_math::Vec3 centre, float radius);

// The scene shaders' `bend`: (curvature, start, forward x, forward z), all zero when off.
std::array<float, 4> bend_shader_vector(const std::optional<BendGpuParams>& params);

}  // namespace vesk_render::camera
