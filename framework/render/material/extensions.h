#pragma once
// The optional physically based lobes a material may add, named and filled like glTF's material
// extensions. Three defaults are this record's own, not glTF's: the transmission factor 1, the
// clearcoat roughness 0.03 and the white sheen colour.
#include <optional>

#include "framework/math/colour.h"
#include "framework/render/material/texture.h"

namespace vesk_render::material {

struct Specular {
  float factor = 1.0f;
  vesk_math::LinearRgba color{1.0f, 1.0f, 1.0f, 1.0f};
  std::optional<MaterialTexture> texture;
  std::optional<MaterialTexture> color_texture;
  bool operator==(const Specular&) const = default;
};

struct Clearcoat {
  float factor = 1.0f;
  float roughness = 0.03f;
  std::optional<MaterialTexture> texture;
  std::optional<MaterialTexture> roughness_texture;
  std::optional<MaterialTexture> normal_texture;
  float normal_scale = 1.0f;
  bool operator==(const Clearcoat&) const = default;
};

struct Sheen {
  vesk_math::LinearRgba color{1.0f, 1.0f, 1.0f, 1.0f};
  float roughness = 0.5f;
  std::optional<MaterialTexture> color_texture;
  std::optional<MaterialTexture> roughness_texture;
  bool operator==(const Sheen&) const = default;
};

struct Transmission {
  float factor = 1.0f;
  std::optional<MaterialTexture> texture;
  bool operator==(const Transmission&) const = default;
};

// Meaningful only beside a Transmission; validation refuses it alone.
struct Volume {
  float thickness = 0.0f;
  std::optional<float> attenuation_distance;  // absent: no absorption (not the same as a distance of 0)
  vesk_math::LinearRgba attenuation_color{1.0f, 1.0f, 1.0f, 1.0f};
  std::optional<MaterialTexture> thickness_texture;
  bool operator==(const Volume&) const = default;
};

}  // namespace vesk_render::material
