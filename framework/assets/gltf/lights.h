#pragma once
// The document's punctual lights, declared once on the root and placed by nodes by position.
#include <expected>
#include <vector>

#include "framework/assets/gltf/data_extension_map.h"
#include "framework/assets/gltf/error.h"
#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets::gltf {

// The lights of the root's KHR_lights_punctual in their order, none without it. Values are carried
// as written: no colour, intensity, range or cone angle is checked.
std::expected<std::vector<model::GltfLight>, GltfError> read_punctual_lights(const ExtensionMap& root_extensions);

}  // namespace vesk_assets::gltf
