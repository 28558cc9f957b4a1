/*
 * Converts document materials one by one into imported ones, and separately compares what they use
 * with what the renderer offers. Plain factors are copied directly, while textures go through the
 * shared import state, so the order of the slot calls shows in the texture list. Each material is
 * built in a local and handed out only when its slots and extensions have succeeded.
 */
#include "framework/assets/gltf/material.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "framework/assets/gltf/material_extensions.h"
#include "framework/assets/gltf/model/material_features.h"
#include "framework/assets/gltf/texture_ref.h"

namespace vesk_assets::gltf {

namespace material_detail {

using texture::TextureUsage;

// Compared byte for byte: "mask" and "Blend" are not alpha modes, so they read as opaque.
model::AlphaMode alpha_mode_of(const Material& material) {
  if (material.alpha_mode == "BLEND") return model::AlphaBlend{};
  // Only this mode carries the cutoff; on an opaque or blended material it is dropped.
  if (material.alpha_mode == "MASK") return model::AlphaMask{material.alpha_cutoff};
  return model::AlphaOpaque{};
}

}  // namespace material_detail

std::expected<model::GltfMaterial, GltfError> convert_material(MaterialImportState& state, Index index,
                                                               const Material& material) {
  using namespace material_detail;
  // Must live to the end of the function, because the extension reader keeps only a view of it.
  const std::string label = fmt::format("material {}", index);
  model::GltfMaterial converted;
  converted.name = material.name;
  converted.alpha_mode = alpha_mode_of(material);

  std::expected<void, GltfError> done;
  // Without this block, base colour, metallic and roughness keep the initial values of
  // GltfMaterial and their two slots are not resolved.
  if (const auto& pbr = material.pbr_metallic_roughness) {
    converted.base_color = pbr->base_color_factor;
    converted.metallic = pbr->metallic_factor;
    converted.roughness = pbr->roughness_factor;
    // Usage follows what the texels mean: base colour is a colour, metallic and roughness are
    // plain numbers.
    done = resolve_texture_slots(
        state,
        {{&converted.base_color_texture, &pbr->base_color_texture, TextureUsage::Color},
         {&converted.metallic_roughness_texture, &pbr->metallic_roughness_texture, TextureUsage::Data}},
        label);
    if (!done) return std::unexpected(std::move(done.error()));
  }
  // Scale and strength are the document's even when the slot ends empty for want of an image.
  converted.normal_scale = material.normal_texture ? material.normal_texture->scale.value_or(1.0f) : 1.0f;
  // Two cases lead to 1.0: no occlusion texture, and one that leaves strength out. A written 0.0
  // is kept.
  converted.occlusion_strength =
      material.occlusion_texture ? material.occlusion_texture->strength.value_or(1.0f) : 1.0f;
  done = resolve_texture_slots(state,
                               {{&converted.normal_texture, &material.normal_texture, TextureUsage::Normal},
                                {&converted.occlusion_texture, &material.occlusion_texture, TextureUsage::Data},
                                {&converted.emissive_texture, &material.emissive_texture, TextureUsage::Color}},
                               label);
  if (!done) return std::unexpected(std::move(done.error()));
  converted.emissive = {material.emissive_factor[0], material.emissive_factor[1], material.emissive_factor[2], 1.0f};
  converted.double_sided = material.double_sided;
  // Writes straight into converted, which a failure can leave partly filled; the return below then
  // discards it.
  done = convert_material_extensions(state, label, material.extensions, converted);
  if (!done) return std::unexpected(std::move(done.error()));
  return converted;
}

std::expected<std::vector<model::GltfMaterial>, GltfError> convert_materials(MaterialImportState& state) {
  const std::vector<Material>& materials = state.document().materials;
  std::vector<model::GltfMaterial> converted;
  converted.reserve(materials.size());
  // Result i is document material i, so material indices used elsewhere in the document still fit.
  // A failure returns no partial list.
  for (Index i = 0; i < materials.size(); ++i) {
    auto material = convert_material(state, i, materials[i]);
    if (!material) return std::unexpected(std::move(material.error()));
    converted.push_back(std::move(*material));
  }
  return converted;
}

std::vector<model::UnsupportedFeature> unsupported_material_features(
    const std::vector<model::GltfMaterial>& materials, const std::vector<model::MaterialFeature>& renderer_features) {
  std::vector<model::UnsupportedFeature> missing;
  for (std::uint64_t i = 0; i < materials.size(); ++i) {
    for (const model::MaterialFeature feature : model::material_features(materials[i])) {
      // With a renderer listing only Emissive, material 0 using Emissive and Unlit and material 1
      // using Unlit give {0, Unlit} and {1, Unlit}: a feature is listed again for each material
      // that needs it.
      if (std::ranges::find(renderer_features, feature) == renderer_features.end()) missing.push_back({i, feature});
    }
  }
  return missing;
}

}  // namespace vesk_assets::gltf
