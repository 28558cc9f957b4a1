#pragma once
// The render material of a mesh (type path vesk_render::material::Material): a metallic-roughness
// surface with five texture slots of its own, the optional lobes of extensions.h and the stylised
// options of stylised.h. It owns no GPU object and names textures only by lease; every optional
// record is held inline, so a material copies by value.
//
// Its defaults (metallic 0, roughness 0.85) differ from glTF's on purpose: a material made without
// them is a matte dielectric.
#include <optional>
#include <variant>

#include "framework/base/type_identity.h"
#include "framework/math/colour.h"
#include "framework/render/material/extensions.h"
#include "framework/render/material/stylised.h"
#include "framework/render/material/texture.h"

namespace vesk_render::material {

namespace alpha_mode {
struct Opaque {
  bool operator==(const Opaque&) const = default;
};
// Fragments whose alpha is below the cutoff are discarded. The cutoff has no default.
struct Mask {
  constexpr explicit Mask(float alpha_cutoff) : cutoff(alpha_cutoff) {}
  float cutoff;
  bool operator==(const Mask&) const = default;
};
struct Blend {
  bool operator==(const Blend&) const = default;
};
}  // namespace alpha_mode

// The index is the mode's number: 0 opaque (the default), 1 mask, 2 blend.
using AlphaMode = std::variant<alpha_mode::Opaque, alpha_mode::Mask, alpha_mode::Blend>;

// Field order is the order of the material's JSON form.
struct Material {
  vesk_math::LinearRgba base_color{1.0f, 1.0f, 1.0f, 1.0f};
  std::optional<MaterialTexture> base_color_texture;
  float metallic = 0.0f;
  float roughness = 0.85f;  // perceptual
  std::optional<MaterialTexture> metallic_roughness_texture;
  std::optional<MaterialTexture> normal_texture;  // tangent space
  float normal_scale = 1.0f;
  std::optional<MaterialTexture> occlusion_texture;
  float occlusion_strength = 1.0f;
  vesk_math::LinearRgba emissive{0.0f, 0.0f, 0.0f, 1.0f};
  float emissive_strength = 1.0f;
  std::optional<MaterialTexture> emissive_texture;
  AlphaMode alpha_mode;
  bool double_sided = false;
  bool unlit = false;
  float ior = 1.5f;
  std::optional<Specular> specular;
  std::optional<Clearcoat> clearcoat;
  std::optional<Sheen> sheen;
  std::optional<Transmission> transmission;
  std::optional<Volume> volume;
  std::optional<Toon> toon;
  std::optional<Outline> outline;
  std::optional<Lightmap> lightmap;
  std::optional<ProceduralMaterial> procedural;
  bool operator==(const Material&) const = default;
};

}  // namespace vesk_render::material

// The asset server keeps materials under this name and identity.
template <>
struct vesk::TypeName<vesk_render::material::Material> : vesk::NamedAs<"vesk_render::material::Material"> {};
