#pragma once
// The document's animations in playback shape: every kept channel has at least one key, finite
// and strictly increasing key times, and exactly the output elements its keys need, stored as
// vectors, unit quaternions or flat morph weights so that sampling needs no accessor.
#include <cstddef>
#include <expected>
#include <vector>

#include "framework/assets/gltf/data_root.h"
#include "framework/assets/gltf/error.h"
#include "framework/assets/gltf/import_buffers.h"
#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets::gltf {

// A channel whose path is not one of translation, rotation, scale, weights, or that has no target
// node, is left out with a SkippedChannel warning and nothing else of it is looked at. The rest
// fail with the Animation error of the channel; accessor failures pass through unchanged. The
// output accessor's type is not compared with the path: elements are cut by its component count
// and keep the first three (vectors) or four (rotations) components, missing ones 0.
std::expected<model::GltfAnimation, GltfError> convert_animation(const Root& root, const ResolvedBuffers& buffers,
                                                                 std::size_t node_count, Index position,
                                                                 const Animation& animation,
                                                                 std::vector<model::GltfWarning>& warnings);

// Every animation in document order; the first failure ends the list.
std::expected<std::vector<model::GltfAnimation>, GltfError> convert_animations(
    const Root& root, const ResolvedBuffers& buffers, std::vector<model::GltfWarning>& warnings);

}  // namespace vesk_assets::gltf
