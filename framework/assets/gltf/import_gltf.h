#pragma once
// The one door from a model file's bytes to a GltfAsset: a GLB container or a glTF JSON document,
// read, gated and converted stage by stage. A failure at any stage drops everything built.
#include <cstdint>
#include <expected>
#include <span>

#include "framework/assets/gltf/error.h"
#include "framework/assets/gltf/import_settings.h"
#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets {
class ImportContext;
}

namespace vesk_assets::gltf {

// Neighbouring buffers and images are read through `context`, which records them as the
// import's dependencies.
std::expected<model::GltfAsset, GltfError> import_gltf(std::span<const std::uint8_t> bytes,
                                                       const GltfImportSettings& settings, ImportContext& context);

}  // namespace vesk_assets::gltf
