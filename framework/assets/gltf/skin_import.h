#pragma once
// The document's skins as the asset's skins: joints and skeleton checked against the nodes, one
// inverse bind matrix per joint.
#include <expected>
#include <vector>

#include "framework/assets/gltf/data_root.h"
#include "framework/assets/gltf/error.h"
#include "framework/assets/gltf/import_buffers.h"
#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets::gltf {

// Checks, in order: at least one joint ("has no joints"); every joint, then the skeleton, below
// the node count (Index of kind "node"); the matrices accessor readable and of type exactly
// "MAT4" ("inverseBindMatrices has type <type>"), holding at least one matrix per joint
// ("<m> inverse bind matrices for <j> joints"). Surplus matrices, and an incomplete last group
// of sixteen values, are dropped. Without an accessor every joint gets the identity.
std::expected<model::GltfSkin, GltfError> import_skin(const Root& root, const ResolvedBuffers& buffers, Index position,
                                                      const Skin& skin);

// Every skin in document order; the first failure ends the list.
std::expected<std::vector<model::GltfSkin>, GltfError> import_skins(const Root& root, const ResolvedBuffers& buffers);

}  // namespace vesk_assets::gltf
