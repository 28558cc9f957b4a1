#pragma once
// A document material to an imported one: factors copied as written, the alpha mode parsed, the
// core texture slots resolved in a fixed order (which fixes the texture list's order), then the
// material extensions.
#include <expected>
#include <vector>

#include "framework/assets/gltf/data_materials.h"
#include "framework/assets/gltf/error.h"
#include "framework/assets/gltf/material_import_state.h"
#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets::gltf {

// `index` is the material's position in the document, which its errors name.
std::expected<model::GltfMaterial, GltfError> convert_material(MaterialImportState& state, Index index,
                                                               const Material& material);

// Every document material in order; the first failure ends the conversion.
std::expected<std::vector<model::GltfMaterial>, GltfError> convert_materials(MaterialImportState& state);

// The (material, feature) pairs of `materials` that `renderer_features` does not list, in material
// order and, within a material, in feature order.
std::vector<model::UnsupportedFeature> unsupported_material_features(
    const std::vector<model::GltfMaterial>& materials, const std::vector<model::MaterialFeature>& renderer_features);

}  // namespace vesk_assets::gltf
