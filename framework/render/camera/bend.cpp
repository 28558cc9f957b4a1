/*
 * Turns a bend setting and a camera into parameters, then bends points and bounding spheres with
 * them. gpu_params comes first, because the other functions work from its result.
 */
#include "framework/render/camera/bend.h"

#include <cmath>

namespace vesk_render::camera {

namespace {

// Below this horizontal length the camera looks straight up or down and has no forward of its own.
constexpr float kMinForwardLength = 1e-6f;

// Zero up to start, so nearer positions stay unbent.
float bend_excess(const BendGpuParams& params, vesk_math::Vec3 position) {
  return std::fmax(bend_distance(params, position) - params.view.start, 0.0f);
}

}  // namespace

std::optional<BendGpuParams> BendView::gpu_params(const FrameCamera& camera) const {
  if (curvature == 0.0f || !std::isfinite(curvature) || !std::isfinite(start)) return std::nullopt;
  BendGpuParams params;
  if (cylindrical) {
    const float dx = camera.target.x - camera.eye.x;
    const float dz = camera.target.z - camera.eye.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    // The fallback must not be (0, 0), which bend_distance takes to mean spherical.
    params.forward = length > kMinForwardLength ? std::array<float, 2>{dx / length, dz / length}
                                                : std::array<float, 2>{0.0f, -1.0f};
  }
  params.eye = camera.eye;
  params.view = *this;
  return params;
}

float bend_distance(const BendGpuParams& params, vesk_math::Vec3 position) {
  const float rx = position.x - params.eye.x;
  const float rz = position.z - params.eye.z;
  const auto [fx, fz] = params.forward;
  // The absolute value bends the world behind the camera too.
  if (fx != 0.0f || fz != 0.0f) return std::fabs(rx * fx + rz * fz);
  return std::sqrt(rx * rx + rz * rz);
}

vesk_math::Vec3 BendView::apply(const BendGpuParams& params, vesk_math::Vec3 position) {
  const float e = bend_excess(params, position);
  // With curvature 0.01, start 10 and distance 30, e is 20 and y drops by 4.
  return {position.x, position.y - params.view.curvature * e * e, position.z};
}

BentSphere bend_bounding_sphere(const BendGpuParams& params, vesk_math::Vec3 centre, float radius) {
  const float e = bend_excess(params, centre);
  const float k = params.view.curvature;
  // A point radius further out drops by k * ((e + radius)^2 - e^2) = k * radius * (2e + radius)
  // more than the centre, and the radius grows by that size.
  return {{centre.x, centre.y - k * e * e, centre.z}, radius * (1.0f + std::fabs(k) * (2.0f * e + radius))};
}

std::array<float, 4> bend_shader_vector(const std::optional<BendGpuParams>& params) {
  if (!params) return {};
  return {params->view.curvature, params->view.start, params->forward[0], params->forward[1]};
}

}  // namespace vesk_render::camera
