/*
 * Computes the fog's density at a height and checks fog settings, finiteness before ranges, so the
 * range comparisons never meet a NaN.
 */
#include <cmath>

#include "framework/render/sky/fog.h"

namespace vesk_render::sky {

// The height difference is clamped at 0, so density is constant at and below the fog height. With
// density 0.2, height 10 and falloff 0.5, y = 14 gives 0.2 * exp(-2), about 0.027.
float fog_density_at(const FogSettings& fog, float y) {
  return fog.density * std::exp(-std::fmax(y - fog.height, 0.0f) * fog.height_falloff);
}

std::expected<void, std::string> validate_fog(const FogSettings& fog) {
  const float values[] = {fog.density,   fog.height,   fog.height_falloff, fog.anisotropy, fog.max_distance,
                          fog.albedo.r,  fog.albedo.g, fog.albedo.b,       fog.albedo.a,   fog.ambient.r,
                          fog.ambient.g, fog.ambient.b, fog.ambient.a};
  for (const float value : values) {
    if (!std::isfinite(value)) return std::unexpected(std::string("fog values must be finite"));
  }
  // Zero density or falloff is valid, but a zero max_distance is not.
  if (fog.density < 0.0f || fog.height_falloff < 0.0f || fog.max_distance <= 0.0f) {
    return std::unexpected(
        std::string("fog density and height falloff must not be negative and max_distance must be positive"));
  }
  if (std::fabs(fog.anisotropy) > 0.99f) {
    return std::unexpected(std::string("fog anisotropy must be within -0.99..=0.99"));
  }
  return {};
}

}  // namespace vesk_render::sky
