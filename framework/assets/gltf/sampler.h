#pragma once
// The filtering and wrapping of a texture reference, from the GL codes a glTF sampler carries.
#include "framework/assets/gltf/data_nodes.h"
#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets::gltf {

// A code outside the GL set leaves its filter absent and its wrap repeating, as a sampler that
// names nothing does.
model::GltfSampler sampler_from_gltf(const Sampler& sampler);

}  // namespace vesk_assets::gltf
