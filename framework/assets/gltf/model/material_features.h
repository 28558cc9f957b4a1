#pragma once
// What a material needs from the renderer, so the import can name the features its target lacks.
#include <vector>

#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets::gltf::model {

// The features `material` uses, in ascending code order, each once.
std::vector<MaterialFeature> material_features(const GltfMaterial& material);

}  // namespace vesk_assets::gltf::model
