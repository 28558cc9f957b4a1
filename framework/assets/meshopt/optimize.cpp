/*
 * Runs the reordering passes over an indexed primitive and rewrites its vertex data to match. The
 * triangle order is settled first, for the cache and then for overdraw, because the vertex
 * numbering of the last pass follows the final order of use. One remap list, from new to old
 * vertex number, is applied to each stream so that they stay parallel.
 */
#include "framework/assets/meshopt/optimize.h"

#include <optional>
#include <utility>

namespace vesk_assets::meshopt {

namespace optimize_detail {

template <class T>
void remap_stream(std::vector<T>& stream, std::span<const std::uint32_t> remap) {
  // Built in a second vector because an entry may name an element that writing in place would
  // already have replaced.
  std::vector<T> out;
  out.reserve(remap.size());
  for (std::uint32_t old : remap) out.push_back(stream[old]);
  stream = std::move(out);
}

template <class T>
void remap_stream(std::optional<std::vector<T>>& stream, std::span<const std::uint32_t> remap) {
  // An absent stream stays absent.
  if (stream) remap_stream(*stream, remap);
}

}  // namespace optimize_detail

void remap_vertex_streams(gltf::model::GltfPrimitive& primitive, std::span<const std::uint32_t> remap) {
  using optimize_detail::remap_stream;
  remap_stream(primitive.positions, remap);
  remap_stream(primitive.normals, remap);
  remap_stream(primitive.tangents, remap);
  remap_stream(primitive.uv0, remap);
  remap_stream(primitive.uv1, remap);
  remap_stream(primitive.colors, remap);
  for (auto& joints : primitive.joints) remap_stream(joints, remap);
  for (auto& weights : primitive.weights) remap_stream(weights, remap);
  for (gltf::model::GltfMorphTarget& target : primitive.targets) {
    remap_stream(target.positions, remap);
    remap_stream(target.normals, remap);
    remap_stream(target.tangents, remap);
  }
}

void optimize_vertex_fetch(gltf::model::GltfPrimitive& primitive, std::vector<std::uint32_t> indices) {
  constexpr std::uint32_t kUnused = UINT32_MAX;
  std::vector<std::uint32_t> new_number(primitive.positions.size(), kUnused);
  std::vector<std::uint32_t> remap;
  for (std::uint32_t& index : indices) {
    // The first use of a vertex assigns its new number. Indices 5, 2, 5, 7 become 0, 1, 0, 2 with
    // remap 5, 2, 7.
    if (new_number[index] == kUnused) {
      new_number[index] = static_cast<std::uint32_t>(remap.size());
      remap.push_back(index);
    }
    index = new_number[index];
  }
  primitive.indices = std::move(indices);
  remap_vertex_streams(primitive, remap);
}

void optimize_mesh(gltf::model::GltfPrimitive& primitive) {
  if (!primitive.indices) return;
  std::vector<std::uint32_t> indices = std::move(*primitive.indices);
  primitive.indices.reset();
  std::vector<std::uint32_t> cache_order = optimize_vertex_cache(indices, primitive.positions.size());
  indices = {};
  std::vector<std::uint32_t> cluster_order = optimize_overdraw(cache_order, primitive.positions);
  cache_order = {};
  // If no whole triangle remains, the index list and the vertex streams all end up empty.
  optimize_vertex_fetch(primitive, std::move(cluster_order));
}

}  // namespace vesk_assets::meshopt
