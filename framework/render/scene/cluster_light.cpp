/*
 * Checks light records and packs them into the four-vector layout that is uploaded. A record
 * passes through a chain of field checks that yields the name of the first failure, and is packed
 * only when that name is empty. The list version runs the same path for each record and wraps a
 * refusal in the renderer's error type.
 */
#include "framework/render/scene/cluster_light.h"

#include <cmath>
#include <string_view>

namespace vesk_render::scene {
namespace {

bool cluster_finite(vesk_math::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Zero in either sign, or a positive finite number.
bool cluster_zero_or_positive(float value) { return value == 0.0f || (value > 0.0f && std::isfinite(value)); }

// The first check the record fails, or an empty name when it passes them all.
std::string_view cluster_invalid_field(const ClusterLight& light) {
  if (!cluster_finite(light.position)) return "position";
  const vesk_math::LinearRgba& c = light.color;
  // Alpha must be finite too, although it is not packed; its sign is not checked.
  if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b) || !std::isfinite(c.a)) return "color";
  if (c.r < 0.0f || c.g < 0.0f || c.b < 0.0f) return "color";
  if (!cluster_finite(light.direction)) return "direction";
  if (!cluster_zero_or_positive(light.range)) return "range";
  if (!cluster_zero_or_positive(light.intensity)) return "intensity";
  if (light.kind != kClusterPointLight && light.kind != kClusterSpotLight) return "kind";
  const float inner = light.inner_cone_cos;
  const float outer = light.outer_cone_cos;
  // A cosine falls as its angle grows, so an inner cone within the outer one means inner >= outer.
  // Point lights are checked as well, and their defaults 1 and 0 pass.
  if (!std::isfinite(inner) || std::fabs(inner) > 1.0f || !std::isfinite(outer) || outer < -1.0f || outer > 1.0f ||
      inner < outer) {
    return "spot_cones";
  }
  // The squared length must exceed 1e-8, a length of about 1e-4. The direction is packed as given,
  // without being normalised.
  if (light.kind == kClusterSpotLight && !(vesk_math::dot(light.direction, light.direction) > 1e-8f)) {
    return "spot_direction";
  }
  return {};
}

}  // namespace

std::expected<ClusterLightGpu, cluster_light_error::InvalidField> cluster_light_to_gpu(const ClusterLight& light,
                                                                                       std::size_t index) {
  const std::string_view field = cluster_invalid_field(light);
  // The field name views a string literal, so it stays valid inside the error.
  if (!field.empty()) return std::unexpected(cluster_light_error::InvalidField{index, field});
  return ClusterLightGpu{
      {light.position.x, light.position.y, light.position.z, light.range},
      {light.color.r, light.color.g, light.color.b, light.intensity},
      {light.direction.x, light.direction.y, light.direction.z, light.inner_cone_cos},
      {light.outer_cone_cos, light.kind == kClusterSpotLight ? 1.0f : 0.0f, 0.0f, 0.0f},
  };
}

std::expected<std::vector<ClusterLightGpu>, RenderError> cluster_lights_to_gpu(std::span<const ClusterLight> lights) {
  std::vector<ClusterLightGpu> converted;
  converted.reserve(lights.size());
  for (std::size_t i = 0; i < lights.size(); ++i) {
    auto gpu = cluster_light_to_gpu(lights[i], i);
    if (!gpu) return std::unexpected(RenderError{ClusteredLights{gpu.error()}});
    converted.push_back(*gpu);
  }
  return converted;
}

}  // namespace vesk_render::scene
