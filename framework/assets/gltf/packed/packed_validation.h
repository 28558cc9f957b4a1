#pragma once
// A model read from a packed model file has not been through the import's checks, yet scenes,
// animation and secondary motion index its lists without testing. This checks the references and
// counts they rely on, in a fixed order, and names the first that fails.
#include <expected>
#include <string>

#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets::gltf::packed_model {

// Nothing, or the message of the first failing check (the text shown after "packed mesh: ").
std::expected<void, std::string> validate_packed_model(const model::GltfAsset& model);

}  // namespace vesk_assets::gltf::packed_model
