#pragma once
// Height fog: denser below `height`, thinning exponentially above it, packed for the fog and
// light-shaft passes once it passes validate_fog.
#include <expected>
#include <string>

#include "framework/base/type_identity.h"
#include "framework/math/colour.h"

namespace vesk_render::sky {

struct FogSettings {
  vesk_math::LinearRgba albedo;   // rgb used
  vesk_math::LinearRgba ambient;  // radiance the fog scatters, rgb used
  float density = 0.0f;           // extinction per world unit at the fog height
  float height = 0.0f;
  float height_falloff = 0.0f;  // per world unit above `height`
  float anisotropy = 0.0f;      // Henyey-Greenstein phase
  float max_distance = 0.0f;    // range of the fog and the light shafts
  friend bool operator==(const FogSettings&, const FogSettings&) = default;
};

// Extinction at a point of height `y`.
float fog_density_at(const FogSettings& fog, float y);

// The first failing check's message.
std::expected<void, std::string> validate_fog(const FogSettings& fog);

}  // namespace vesk_render::sky

// A world may hold the scene's fog as a resource.
template <>
struct vesk::TypeName<vesk_render::sky::FogSettings> : vesk::NamedAs<"vesk_render::sky::FogSettings"> {};
