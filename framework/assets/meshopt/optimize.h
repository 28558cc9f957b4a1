#pragma once
// Reordering of an indexed triangle list for drawing: triangles for a 16-entry post-transform
// vertex cache, then clusters of them so that those facing away from the mesh centre come first
// (less overdraw), then vertices in order of first use (compact fetch). Every float step has a
// fixed order (sums corner by corner, true divisions), so a mesh always comes out the same, bit
// for bit, on every host built without contraction of multiply-adds.
//
// The passes rely on what the attribute reader guarantees: every index below the vertex count and
// every stream one element per position. Nothing here allocates per triangle.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets::meshopt {

inline constexpr std::size_t kVertexCacheSize = 16;
inline constexpr float kOverdrawThreshold = 1.05f;

// Runs the three passes in place; a primitive without an index list is left as it is.
void optimize_mesh(gltf::model::GltfPrimitive& primitive);

// The first index_count / 3 triangles (a remainder is dropped) in cache order, starting with
// triangle 0; fewer than 3 indices give an empty list.
std::vector<std::uint32_t> optimize_vertex_cache(std::span<const std::uint32_t> indices, std::size_t vertex_count);

// The triangles in clusters ordered outward-facing first, each cluster kept in its order.
std::vector<std::uint32_t> optimize_overdraw(std::span<const std::uint32_t> indices,
                                             std::span<const gltf::model::Float3> positions,
                                             float threshold = kOverdrawThreshold);

// One triangle through a FIFO cache of kVertexCacheSize entries kept as per-vertex stamps: a
// corner whose stamp is more than the cache size behind the counter misses and is stamped anew.
// Returns the misses (0 to 3). Adding kVertexCacheSize + 1 to the counter empties the cache.
std::uint32_t simulate_cache(std::array<std::uint32_t, 3> triangle, std::span<std::uint32_t> stamps,
                             std::uint32_t& counter);

// The 11-bit cluster keys of the sort values: low for clusters facing outward, 1024 for 0, 0 for
// NaN.
std::vector<std::uint16_t> overdraw_sort_keys(std::span<const float> sort_values);

// Renumbers the vertices in order of first use in `indices`, which becomes the primitive's index
// list, and drops every vertex no index names.
void optimize_vertex_fetch(gltf::model::GltfPrimitive& primitive, std::vector<std::uint32_t> indices);

// Every present stream of the primitive and of its morph targets becomes the one whose element i
// is the old element remap[i]; each remap entry must be below the vertex count.
void remap_vertex_streams(gltf::model::GltfPrimitive& primitive, std::span<const std::uint32_t> remap);

}  // namespace vesk_assets::meshopt
