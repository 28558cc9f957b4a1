#pragma once
// The material's texture bindings, each with the dotted path of its slot, in one fixed order of
// 19 slots. A slot inside an optional record counts only when the record is there; the lightmap's
// texture is required, so its slot is there whenever the lightmap is.
#include <concepts>
#include <optional>
#include <type_traits>
#include <string_view>
#include <vector>

#include "framework/render/material/material.h"

namespace vesk_render::material {

struct TextureSlot {
  std::string_view path;  // a literal, "clearcoat.normal_texture"
  MaterialTexture texture;
  bool operator==(const TextureSlot&) const = default;
};

// Calls `visit(path, texture)` for each present slot in slot order, without building a list
// (validation walks the slots on every upload and allocates nothing).
// A Material or a const Material: `visit` receives the bindings as mutable or const references
// alike (clamping a material into range rewrites their transforms through the same walk).
template <class M, class Visit>
  requires std::same_as<std::remove_const_t<M>, Material> &&
           std::invocable<Visit&, std::string_view,
                           std::conditional_t<std::is_const_v<M>, const MaterialTexture&, MaterialTexture&>>
void for_each_texture_slot(M& material, Visit&& visit) {
  const auto slot = [&visit](std::string_view path, auto& texture) {
    if (texture) visit(path, *texture);
  };
  slot("base_color_texture", material.base_color_texture);
  slot("metallic_roughness_texture", material.metallic_roughness_texture);
  slot("normal_texture", material.normal_texture);
  slot("occlusion_texture", material.occlusion_texture);
  slot("emissive_texture", material.emissive_texture);
  if (material.specular) {
    slot("specular.texture", material.specular->texture);
    slot("specular.color_texture", material.specular->color_texture);
  }
  if (material.clearcoat) {
    slot("clearcoat.texture", material.clearcoat->texture);
    slot("clearcoat.roughness_texture", material.clearcoat->roughness_texture);
    slot("clearcoat.normal_texture", material.clearcoat->normal_texture);
  }
  if (material.sheen) {
    slot("sheen.color_texture", material.sheen->color_texture);
    slot("sheen.roughness_texture", material.sheen->roughness_texture);
  }
  if (material.transmission) slot("transmission.texture", material.transmission->texture);
  if (material.volume) slot("volume.thickness_texture", material.volume->thickness_texture);
  if (material.toon) {
    slot("toon.ramp", material.toon->ramp);
    slot("toon.matcap", material.toon->matcap);
    if (material.toon->threshold) slot("toon.threshold.texture", material.toon->threshold->texture);
    if (material.toon->highlight) slot("toon.highlight.texture", material.toon->highlight->texture);
  }
  if (material.lightmap) visit(std::string_view("lightmap.texture"), material.lightmap->texture);
}

// The present slots in slot order, each with a copy of its binding.
std::vector<TextureSlot> material_texture_slots(const Material& material);

}  // namespace vesk_render::material
