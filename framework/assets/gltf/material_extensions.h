#pragma once
// The material extensions the importer reads, filled into a material after its core slots.
#include <expected>
#include <string_view>

#include "framework/assets/gltf/data_extension_map.h"
#include "framework/assets/gltf/error.h"
#include "framework/assets/gltf/material_import_state.h"
#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets::gltf {

// In a fixed order: emissive strength, unlit, clearcoat, transmission, ior, specular, sheen,
// volume, lightmap; each extension's textures are resolved before the next is read, so its textures
// take their places in the texture list first and its failures are the ones reported. Values are
// taken as written, none clamped. `label` ("material 2") names the material in errors.
std::expected<void, GltfError> convert_material_extensions(MaterialImportState& state, std::string_view label,
                                                           const ExtensionMap& extensions,
                                                           model::GltfMaterial& material);

}  // namespace vesk_assets::gltf
