#pragma once
// The document's scenes as the asset's scenes, and which of them a spawner opens by default.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "framework/assets/gltf/data_root.h"
#include "framework/assets/gltf/error.h"
#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets::gltf {

// `nodes` is the asset's node list with its parent links, one entry per document node. Each root
// must be in range (Index of kind "node") and have no parent ("is a scene root but also has a
// parent").
std::expected<model::GltfAssetScene, GltfError> convert_scene(const Scene& scene,
                                                              std::span<const model::GltfNode> nodes);

// Every scene in document order; the first failure ends the list.
std::expected<std::vector<model::GltfAssetScene>, GltfError> convert_scenes(const Root& root,
                                                                            std::span<const model::GltfNode> nodes);

// The document's `scene`, which must name a scene (Index of kind "scene"); without it scene 0
// when there is one, else none.
std::expected<std::optional<std::uint64_t>, GltfError> default_scene(const Root& root);

}  // namespace vesk_assets::gltf
