#pragma once
// Point and spot lights as the frame's draw list keeps them, and the checked GPU record the
// clustered shading reads. The draw list is plain data an application may also fill by hand, so
// every record is checked on its way to the GPU; the first bad one refuses the whole list.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "framework/math/colour.h"
#include "framework/math/vector.h"
#include "framework/render/error.h"

namespace vesk_render::scene {

inline constexpr std::uint32_t kClusterPointLight = 0;
inline constexpr std::uint32_t kClusterSpotLight = 1;

struct ClusterLight {
  vesk_math::Vec3 position;
  vesk_math::LinearRgba color;
  float intensity = 0.0f;
  std::uint32_t kind = kClusterPointLight;  // any other value is refused on the way to the GPU
  float range = 0.0f;
  // A point light carries 1 and 0 here and direction (0, -1, 0).
  float inner_cone_cos = 1.0f;
  float outer_cone_cos = 0.0f;
  vesk_math::Vec3 direction{0.0f, -1.0f, 0.0f};
  std::uint8_t shadows = 0;
  friend bool operator==(const ClusterLight&, const ClusterLight&) = default;
};

// Four vec4 of f32, as the shaders' ClusterLightGpu declares them. The colour's alpha is dropped.
struct ClusterLightGpu {
  std::array<float, 4> position_range{};   // x, y, z, range
  std::array<float, 4> color_intensity{};  // red, green, blue, intensity
  std::array<float, 4> direction_inner{};  // x, y, z, cosine of the inner cone angle
  std::array<float, 4> outer_kind{};       // cosine of the outer cone angle, kind (0 point, 1 spot), 0, 0
  friend bool operator==(const ClusterLightGpu&, const ClusterLightGpu&) = default;
};
static_assert(sizeof(ClusterLightGpu) == 64 && alignof(ClusterLightGpu) == 4,
              "uploaded as it lies in memory, 64 bytes a light");

// The record's checks in order (position, color, direction, range, intensity, kind, spot_cones,
// spot_direction); the first that fails names its field and `index`, the record's place in its list.
// Zero of either sign is a valid range and intensity.
std::expected<ClusterLightGpu, cluster_light_error::InvalidField> cluster_light_to_gpu(const ClusterLight& light,
                                                                                       std::size_t index);

// Every record in order, or the first refusal as a ClusteredLights error with none of the records
// converted before it.
std::expected<std::vector<ClusterLightGpu>, RenderError> cluster_lights_to_gpu(std::span<const ClusterLight> lights);

}  // namespace vesk_render::scene
