#pragma once
// One document node as the asset's node: its references checked against the lists they index,
// its placement resolved, its parent taken from the hierarchy's parent table.
#include <cstddef>
#include <expected>
#include <optional>
#include <span>

#include "framework/assets/gltf/data_root.h"
#include "framework/assets/gltf/error.h"
#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets::gltf {

// One entry per node: the node whose children list it, none for a root.
using ParentTable = std::vector<std::optional<Index>>;

// `position` is the node's index in the root's nodes and in `parents`; `light_count` is the
// number of punctual lights the document defines. The references are checked in the order mesh,
// skin, camera, light, and the first out of range is the error; a light link that does not read
// is an Extension error on "node <position>".
std::expected<model::GltfNode, GltfError> convert_node(const Node& node, Index position, const Root& root,
                                                       std::size_t light_count,
                                                       std::span<const std::optional<Index>> parents);

}  // namespace vesk_assets::gltf
