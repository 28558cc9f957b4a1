#pragma once
// The framework's own surface options beside the physically based ones: toon shading, an
// inverted-hull outline, baked light, and procedural water, fire, energy and weathering. How each
// is shaded is the renderer's; these records only carry the parameters.
#include <array>
#include <optional>
#include <variant>

#include "framework/math/colour.h"
#include "framework/render/material/texture.h"

namespace vesk_render::material {

struct ToonThreshold {
  float value = 0.5f;
  std::optional<MaterialTexture> texture;
  bool operator==(const ToonThreshold&) const = default;
};

struct ToonHighlight {
  float strength = 1.0f;
  float threshold = 0.98f;
  float exponent = 1.0f;
  float mask_cutoff = 0.1f;
  std::optional<MaterialTexture> texture;
  bool operator==(const ToonHighlight&) const = default;
};

// Ramp, rim and matcap shading in place of the physically based lobes.
struct Toon {
  std::optional<MaterialTexture> ramp;  // absent: a two-tone step from shadow_tint to full light
  vesk_math::LinearRgba shadow_tint{0.55f, 0.5f, 0.65f, 1.0f};
  vesk_math::LinearRgba rim_color{0.0f, 0.0f, 0.0f, 1.0f};
  float rim_width = 0.3f;
  std::optional<MaterialTexture> matcap;
  float matcap_strength = 1.0f;
  std::optional<ToonThreshold> threshold;
  std::optional<ToonHighlight> highlight;
  bool authored_color = false;  // keep the authored colour instead of the key light's and the environment's
  bool operator==(const Toon&) const = default;
};

struct Outline {
  vesk_math::LinearRgba color{0.02f, 0.02f, 0.03f, 1.0f};
  float width = 2.0f;  // pixels
  bool operator==(const Outline&) const = default;
};

// Sampled with the mesh's second UV set; replaces the ambient, environment and probe diffuse
// light. Its texture is required, so a lightmap cannot be made without one.
struct Lightmap {
  explicit Lightmap(MaterialTexture map, float light_intensity = 1.0f) : texture(map), intensity(light_intensity) {}

  MaterialTexture texture;
  float intensity = 1.0f;
  bool operator==(const Lightmap&) const = default;
};

struct StylisedWater {
  vesk_math::LinearRgba shallow_color{0.1f, 0.7f, 0.65f, 1.0f};
  vesk_math::LinearRgba deep_color{0.01f, 0.08f, 0.3f, 1.0f};
  float depth = 3.0f;
  float tint_distance = 2.0f;  // depth over which the tint goes from shallow to deep
  float normal_strength = 0.3f;
  float foam_width = 0.3f;
  bool operator==(const StylisedWater&) const = default;
};

// Fire and energy carry the same record with the same defaults.
struct FlowEmission {
  vesk_math::LinearRgba color{1.0f, 0.12f, 0.01f, 1.0f};
  float intensity = 8.0f;
  float flicker = 0.3f;
  bool operator==(const FlowEmission&) const = default;
};

struct Weathering {
  float dirt = 0.6f;
  float wear = 0.5f;
  float moss = 0.7f;
  vesk_math::LinearRgba dirt_color{0.12f, 0.07f, 0.03f, 1.0f};
  vesk_math::LinearRgba wear_color{0.75f, 0.7f, 0.55f, 1.0f};
  vesk_math::LinearRgba moss_color{0.08f, 0.3f, 0.025f, 1.0f};
  bool operator==(const Weathering&) const = default;
};

// The kinds of procedural surface, each carrying its record as `parameters`; only the kind tells
// a fire from an energy surface.
namespace procedural_preset {
struct Water {
  StylisedWater parameters;
  bool operator==(const Water&) const = default;
};
struct Fire {
  FlowEmission parameters;
  bool operator==(const Fire&) const = default;
};
struct Energy {
  FlowEmission parameters;
  bool operator==(const Energy&) const = default;
};
struct Weathering {
  material::Weathering parameters;
  bool operator==(const Weathering&) const = default;
};
}  // namespace procedural_preset

// The index is the kind's number: 0 water, 1 fire, 2 energy, 3 weathering.
using ProceduralPreset = std::variant<procedural_preset::Water, procedural_preset::Fire, procedural_preset::Energy,
                                      procedural_preset::Weathering>;

struct ProceduralMaterial {
  ProceduralPreset preset;  // water with its defaults
  float time = 0.0f;        // animation time
  float scale = 4.0f;       // pattern scale
  std::array<float, 2> flow{0.08f, 0.03f};  // drift of the pattern per unit of time
  bool operator==(const ProceduralMaterial&) const = default;
};

}  // namespace vesk_render::material
