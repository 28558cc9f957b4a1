/*
 * Reduces a material to the list of renderer features it calls for, by filling a table of yes or
 * no answers indexed by feature code and then collecting the codes that are set.
 */
#include "framework/assets/gltf/model/material_features.h"

#include <array>
#include <cmath>
#include <optional>

namespace vesk_assets::gltf::model {

std::vector<MaterialFeature> material_features(const GltfMaterial& material) {
  // Texture transform and the second uv set count on the five core slots only: the extension
  // slots are the extensions' own features.
  const std::array<const std::optional<GltfTextureRef>*, 5> core_slots{
      &material.base_color_texture, &material.metallic_roughness_texture, &material.normal_texture,
      &material.occlusion_texture, &material.emissive_texture};
  bool any_transform = false;
  bool any_second_uv = false;
  for (const std::optional<GltfTextureRef>* slot : core_slots) {
    if (!slot->has_value()) continue;
    any_transform = any_transform || (*slot)->transform.has_value();
    any_second_uv = any_second_uv || (*slot)->tex_coord != 0;
  }
  // A texture counts even when the factor is black, and emissive_strength plays no part.
  const bool emissive = material.emissive_texture.has_value() || material.emissive[0] > 0.0f ||
                        material.emissive[1] > 0.0f || material.emissive[2] > 0.0f;
  // Each position is a MaterialFeature code, so the entries must follow the enum's order. The ior
  // entry allows a small tolerance around 1.5: 1.5 itself is no feature, 1.45 is.
  const std::array<bool, kMaterialFeatureCount> uses{
      emissive,
      material.occlusion_texture.has_value(),
      std::holds_alternative<AlphaMask>(material.alpha_mode),
      std::holds_alternative<AlphaBlend>(material.alpha_mode),
      material.double_sided,
      material.unlit,
      any_transform,
      any_second_uv,
      material.clearcoat.has_value(),
      material.transmission.has_value(),
      std::fabs(material.ior - 1.5f) > 1e-6f,
      material.specular.has_value(),
      material.sheen.has_value(),
      material.volume.has_value(),
      material.lightmap.has_value(),
  };
  std::vector<MaterialFeature> features;
  // Walking the codes upwards gives the ascending order without duplicates that the header
  // promises.
  for (std::uint32_t code = 0; code < kMaterialFeatureCount; ++code) {
    if (uses[code]) features.push_back(static_cast<MaterialFeature>(code));
  }
  return features;
}

}  // namespace vesk_assets::gltf::model
