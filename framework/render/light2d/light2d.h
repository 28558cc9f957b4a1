#pragma once
// Simple 2D point lights for sprite and orthographic scenes. The renderer packs at most
// kLight2dMax of them a frame into one fixed uniform block, which the lit shaders declare as
//   struct Light2dArray { lights: array<Light2dGpu, LIGHT2D_MAX>, count: u32 }
// with LIGHT2D_MAX the same 16. The attenuation below is the reference the shaders agree with.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/math/colour.h"
#include "framework/math/vector.h"

namespace vesk_render::light2d {

struct Light2d {
  std::array<float, 2> position{};  // world x and y
  float z = 0.0f;                   // world z, carried along
  vesk_math::LinearRgba color;      // alpha is not used
  float radius = 0.0f;              // world units
  float intensity = 0.0f;
  friend bool operator==(const Light2d&, const Light2d&) = default;
};
static_assert(sizeof(Light2d) == 36, "nine f32");

// One slot of the block.
struct Light2dGpu {
  std::array<float, 4> pos_radius_intensity{};  // x, y, z, radius
  std::array<float, 4> color{};                 // red, green, blue, intensity
  friend bool operator==(const Light2dGpu&, const Light2dGpu&) = default;
};
static_assert(sizeof(Light2dGpu) == 32, "one 32-byte slot of the uniform block");

inline constexpr std::size_t kLight2dMax = 16;
// The slots, then the count as u32 at byte 512, then zero padding to a 16-byte multiple.
inline constexpr std::size_t kLight2dBlockBytes = 528;
inline constexpr std::size_t kLight2dCountOffset = kLight2dMax * sizeof(Light2dGpu);

// The block, little-endian: the first kLight2dMax lights in list order (the rest are dropped),
// unused slots zero, then their count.
std::vector<std::uint8_t> pack_lights_2d(std::span<const Light2d> lights);

// What one light adds at a world point, before the colour and the surface's base colour multiply
// it: smoothstep(t) * intensity with t = clamp(1 - |d|^2 / max(r^2, 1e-8), 0, 1), d the offset from
// the light in all three coordinates; 0 when r^2 <= 1e-8.
float light2d_attenuation(const Light2d& light, vesk_math::Vec3 point);

}  // namespace vesk_render::light2d
