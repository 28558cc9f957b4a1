#pragma once
// The model's spring bones from the document's "VRMC_springBone" extension: colliders and chains
// with every reference checked, so the secondary-motion system can index the node list and the
// colliders without testing. The older "VRM" form is only noticed and reported as a warning.
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "framework/assets/gltf/data_extension_map.h"
#include "framework/assets/gltf/error.h"
#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets::gltf {

struct ImportedSprings {
  std::vector<model::SpringCollider> colliders;
  std::vector<model::SpringChain> chains;  // document order of the springs kept
  bool operator==(const ImportedSprings&) const = default;
};

// `root_extensions` is the document root's extension map. Joint and collider nodes must be below
// `node_count`; a chain's joints must each lie below the one before in the hierarchy, followed
// through the `parent` links of `nodes` (a node outside `nodes` counts as a root). Warnings are
// appended to `warnings`; on a failure the lists built so far are dropped.
std::expected<ImportedSprings, GltfError> import_springs(const ExtensionMap& root_extensions,
                                                         std::span<const model::GltfNode> nodes,
                                                         std::uint64_t node_count,
                                                         std::vector<model::GltfWarning>& warnings);

}  // namespace vesk_assets::gltf
