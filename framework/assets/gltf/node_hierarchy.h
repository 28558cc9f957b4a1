#pragma once
// The document's node hierarchy bottom-up: every node's parent, with the hierarchy checked to be
// a forest, then every node converted with its parent link.
//
// The cycle check walks up from every node in index order and names the first node whose walk
// does not reach a root (which may hang below a cycle rather than sit on it). A walk stops early
// at a node that an earlier walk already saw reach a root: such a walk would have ended anyway,
// so the node named is the same as with full walks, but a chain of k nodes costs k steps in all
// rather than k squared.
#include <cstddef>
#include <expected>
#include <vector>

#include "framework/assets/gltf/data_root.h"
#include "framework/assets/gltf/error.h"
#include "framework/assets/gltf/model/gltf_asset.h"
#include "framework/assets/gltf/node_convert.h"

namespace vesk_assets::gltf {

// Children are walked in node order: a child out of range is an Index error of kind "node"; a
// child that already has a parent, or a node listing itself, is "has more than one parent" for
// the child; a cycle is "is its own ancestor (hierarchy cycle)".
std::expected<ParentTable, GltfError> build_parent_table(const Root& root);

// The asset's nodes in document order; `light_count` is the number of punctual lights the
// document defines.
std::expected<std::vector<model::GltfNode>, GltfError> build_node_list(const Root& root, std::size_t light_count);

}  // namespace vesk_assets::gltf
