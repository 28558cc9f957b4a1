#pragma once
// What a glTF import is asked for. The JSON text is part of the import cache key, so its form is
// fixed: compact, keys "mipmaps", "capabilities", "generate_tangents", "renderer_features" in
// that order, whatever the order of the fields.
#include <string>
#include <vector>

#include "framework/assets/gltf/model/gltf_asset.h"
#include "framework/assets/texture/texture_settings.h"

namespace vesk_assets::gltf {

// Fields in their stored order.
struct GltfImportSettings {
  // What the renderer supports; a material needing anything else is listed in the asset.
  std::vector<model::MaterialFeature> renderer_features{};
  texture::TextureCapabilities capabilities{};  // compressed formats the device samples
  bool mipmaps = true;
  bool generate_tangents = true;  // for triangle primitives without TANGENT
  bool operator==(const GltfImportSettings&) const = default;
};

// "Emissive", "Occlusion", ... as the settings text writes them.
std::string_view material_feature_name(model::MaterialFeature feature);

// {"mipmaps":true,"capabilities":{"bc":false,"astc_ldr":false,"astc_hdr":false,"etc2":false},
//  "generate_tangents":true,"renderer_features":["Emissive"]} on one line.
std::string gltf_import_settings_json(const GltfImportSettings& settings);

}  // namespace vesk_assets::gltf
