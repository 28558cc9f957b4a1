/*
 * Packs 2D lights into the byte block the shaders read and computes one light's falloff on the
 * CPU, in two functions that share only the Light2d record.
 */
#include "framework/render/light2d/light2d.h"

#include <algorithm>
#include <bit>

#include "framework/base/little_endian.h"

namespace vesk_render::light2d {
namespace {

void light2d_put_u32(std::vector<std::uint8_t>& block, std::size_t offset, std::uint32_t value) {
  vesk::store_le(block.data() + offset, value);
}

void light2d_put_f32(std::vector<std::uint8_t>& block, std::size_t offset, float value) {
  light2d_put_u32(block, offset, std::bit_cast<std::uint32_t>(value));
}

}  // namespace

std::vector<std::uint8_t> pack_lights_2d(std::span<const Light2d> lights) {
  std::vector<std::uint8_t> block(kLight2dBlockBytes, 0);
  const std::size_t count = std::min(lights.size(), kLight2dMax);
  for (std::size_t i = 0; i < count; ++i) {
    const Light2d& light = lights[i];
    const float words[8] = {light.position[0], light.position[1], light.z,       light.radius,
                            light.color.r,     light.color.g,     light.color.b, light.intensity};
    // A slot is 32 bytes and a word 4, so light 1's radius (k = 3) lands at byte 1 * 32 + 12 = 44;
    // the order of `words` has to match the fields of Light2dGpu.
    for (std::size_t k = 0; k < 8; ++k) light2d_put_f32(block, i * sizeof(Light2dGpu) + 4 * k, words[k]);
  }
  light2d_put_u32(block, kLight2dCountOffset, static_cast<std::uint32_t>(count));
  return block;
}

float light2d_attenuation(const Light2d& light, vesk_math::Vec3 point) {
  const float r2 = light.radius * light.radius;
  // The negated comparison also sends a NaN radius here. The radius is squared, so a negative one
  // acts like its positive twin.
  if (!(r2 > 1e-8f)) return 0.0f;
  const vesk_math::Vec3 d = point - vesk_math::Vec3{light.position[0], light.position[1], light.z};
  const float t = std::clamp(1.0f - vesk_math::dot(d, d) / std::max(r2, 1e-8f), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t) * light.intensity;
}

}  // namespace vesk_render::light2d
