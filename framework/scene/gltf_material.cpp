/*
 * Converts one imported glTF material record into the render material, field by field. The helpers
 * in the unnamed namespace turn colours, texture references and the alpha mode into their render
 * counterparts, and apply_gltf_material puts the results together. It keeps no state and asks no
 * asset server, so the result depends on the record and the handle list alone. The list must be in
 * the model's texture order, because a texture reference is just an index into it.
 */
#include "framework/scene/gltf_material.h"

#include "framework/math/nan_ignoring.h"

namespace vesk_scene::gltf_material {

namespace {

namespace model = vesk_assets::gltf::model;
namespace material = vesk_render::material;

vesk_math::LinearRgba rgba_of(const model::Float4& c) { return {c[0], c[1], c[2], c[3]}; }

// Only the magnification filter is looked at; a value there other than Linear makes
// material_texture_of pick Nearest.
bool filters_linearly(const model::GltfSampler& sampler) {
  return sampler.mag_filter == model::TextureFilter::Linear;
}

material::MaterialTexture material_texture_of(const model::GltfTextureRef& ref,
                                              std::span<const vesk_assets::AssetHandle> textures) {
  // The bounds test must come first, since a span's operator[] does not check its index. With 3
  // handles, index 2 gives the third handle's lease and index 3 gives kNoAsset.
  const vesk_render::AssetLease lease = ref.texture < textures.size()
                                            ? vesk_render::AssetLease{textures[ref.texture].index(),
                                                                      textures[ref.texture].generation()}
                                            : vesk_render::kNoAsset;
  // A reference without a transform keeps UvTransform's own defaults; the three values are
  // replaced together or not at all.
  material::UvTransform transform;
  if (ref.transform) {
    transform.offset = ref.transform->offset;
    transform.scale = ref.transform->scale;
    transform.rotation = ref.transform->rotation;
  }
  return material::MaterialTexture(lease, ref.tex_coord, transform,
                                   filters_linearly(ref.sampler) ? material::TextureSampling::Linear
                                                                 : material::TextureSampling::Nearest);
}

// Keeps "no texture" apart from "texture not found": an absent reference leaves the slot empty,
// while an index past the list fills the slot with a texture that holds kNoAsset.
std::optional<material::MaterialTexture> slot_of(const std::optional<model::GltfTextureRef>& ref,
                                                 std::span<const vesk_assets::AssetHandle> textures) {
  if (!ref) return std::nullopt;
  return material_texture_of(*ref, textures);
}

material::AlphaMode alpha_mode_of(const model::AlphaMode& mode) {
  if (const auto* mask = std::get_if<model::AlphaMask>(&mode)) return material::alpha_mode::Mask(mask->cutoff);
  if (std::holds_alternative<model::AlphaBlend>(mode)) return material::alpha_mode::Blend{};
  return material::alpha_mode::Opaque{};
}

}  // namespace

material::Material apply_gltf_material(const model::GltfMaterial& gltf,
                                       std::span<const vesk_assets::AssetHandle> textures) {
  using vesk_math::clamp_ignoring_nan;
  // Fields not assigned below keep the render material's defaults, so a new field there stays at
  // its default until it gets a line here.
  material::Material out;
  out.base_color = rgba_of(gltf.base_color);
  out.base_color_texture = slot_of(gltf.base_color_texture, textures);
  // 1.4 becomes 1 and -0.2 becomes 0. Comparisons with a NaN are false, so a plain compare-based
  // clamp would hand it through.
  out.metallic = clamp_ignoring_nan(gltf.metallic, 0.0f, 1.0f);
  out.roughness = clamp_ignoring_nan(gltf.roughness, 0.0f, 1.0f);
  out.metallic_roughness_texture = slot_of(gltf.metallic_roughness_texture, textures);
  out.normal_texture = slot_of(gltf.normal_texture, textures);
  out.normal_scale = gltf.normal_scale;
  out.occlusion_texture = slot_of(gltf.occlusion_texture, textures);
  out.occlusion_strength = clamp_ignoring_nan(gltf.occlusion_strength, 0.0f, 1.0f);
  out.emissive = rgba_of(gltf.emissive);
  // Kept apart from the colour rather than multiplied into it, and not clamped: a strength of 5
  // arrives as 5.
  out.emissive_strength = gltf.emissive_strength;
  out.emissive_texture = slot_of(gltf.emissive_texture, textures);
  out.alpha_mode = alpha_mode_of(gltf.alpha_mode);
  out.double_sided = gltf.double_sided;
  out.unlit = gltf.unlit;
  // 1.5 stays as it is, 0.5 becomes 1 and 7 becomes 5.
  out.ior = clamp_ignoring_nan(gltf.ior, 1.0f, 5.0f);
  if (gltf.specular) {
    out.specular = material::Specular{.factor = gltf.specular->factor,
                                      .color = rgba_of(gltf.specular->color),
                                      .texture = slot_of(gltf.specular->texture, textures),
                                      .color_texture = slot_of(gltf.specular->color_texture, textures)};
  }
  if (gltf.clearcoat) {
    out.clearcoat = material::Clearcoat{.factor = gltf.clearcoat->factor,
                                        .roughness = gltf.clearcoat->roughness,
                                        .texture = slot_of(gltf.clearcoat->texture, textures),
                                        .roughness_texture = slot_of(gltf.clearcoat->roughness_texture, textures),
                                        .normal_texture = slot_of(gltf.clearcoat->normal_texture, textures),
                                        .normal_scale = 1.0f};
  }
  if (gltf.sheen) {
    out.sheen = material::Sheen{.color = rgba_of(gltf.sheen->color),
                                .roughness = gltf.sheen->roughness,
                                .color_texture = slot_of(gltf.sheen->color_texture, textures),
                                .roughness_texture = slot_of(gltf.sheen->roughness_texture, textures)};
  }
  if (gltf.transmission) {
    out.transmission = material::Transmission{.factor = gltf.transmission->factor,
                                              .texture = slot_of(gltf.transmission->texture, textures)};
    // A volume alone is refused by the material check; without a transmission it is not read.
    if (gltf.volume) {
      out.volume = material::Volume{.thickness = gltf.volume->thickness,
                                    .attenuation_distance = gltf.volume->attenuation_distance,
                                    .attenuation_color = rgba_of(gltf.volume->attenuation_color),
                                    .thickness_texture = slot_of(gltf.volume->thickness_texture, textures)};
    }
  }
  if (gltf.lightmap) {
    // A lightmap's texture is not optional, so this calls material_texture_of directly instead of
    // slot_of; an index past the list still ends in kNoAsset.
    out.lightmap.emplace(material_texture_of(gltf.lightmap->texture, textures), gltf.lightmap->intensity);
  }
  return out;
}

// The result is a model record, so it still has to go through apply_gltf_material; as it names no
// texture, an empty handle list is enough.
model::GltfMaterial default_gltf_material() {
  // The record's defaults are glTF's own for a material that gives nothing.
  return model::GltfMaterial{};
}

}  // namespace vesk_scene::gltf_material
