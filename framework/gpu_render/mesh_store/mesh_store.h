#pragma once
// The scene's GPU home of every mesh: one vertex arena group for static and one for skinned
// meshes, one index arena per index width, and maps from the 32-bit mesh id to where each mesh
// lies. Belongs to the scene pass and its frame thread.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/gpu_util.h"
#include "framework/gpu_render/mesh_store/mesh_arena.h"
#include "framework/gpu_render/mesh_store/present_vertex.h"
#include "framework/render/mesh/mesh_data.h"

namespace vesk_render {

struct StaticMeshEntry {
  std::optional<MeshLocation> location;
  // Object-space bounds of the positions: minimum xyz, maximum xyz; all 0 without vertices.
  std::array<float, 6> bounds{};
};

// The frame asset upload keeps its per-mesh skinning data beside the location.
struct SkinnedMeshEntry {
  std::optional<MeshLocation> location;
};

// Initial capacities in elements; the arenas grow from there.
struct MeshStoreCapacities {
  std::uint64_t static_vertices = 65536;
  std::uint64_t skinned_vertices = 4096;
  std::uint64_t indices_u16 = 262144;
  std::uint64_t indices_u32 = 16384;
};

class MeshStore {
 public:
  // "mesh-vertices" (32-byte vertices) and "skinned-mesh-vertices" (56) with their companions,
  // "mesh-indices-u16" and "mesh-indices-u32". `keep_local_indices` leaves indices relative to
  // the mesh, and draws pass the base vertex.
  static std::expected<MeshStore, std::string> create(const vesk_gpu::Device& device, bool keep_local_indices,
                                                      const MeshStoreCapacities& capacities = {});

  // Replaces whatever `id` held with the packed mesh; its colours are kept when every vertex has
  // one and none is tile-marked. The mesh's tangents are taken as they are: the mesh conversion
  // already generated them and laid supplied ones over.
  void insert_static(const vesk_gpu::Device& device, std::uint32_t id, const mesh::MeshGpuData& mesh);
  // Frees the ranges of the static or skinned mesh under `id`; an unknown id changes nothing.
  void remove(std::uint32_t id);
  std::optional<MeshLocation> lookup(std::uint32_t id, bool skinned) const;
  const StaticMeshEntry* static_entry(std::uint32_t id) const;
  bool has_vertex_colors(std::uint32_t id) const { return colored_.contains(id); }
  // For a skinned mesh the frame upload stored itself; `mesh` must be the one stored under `id`.
  void note_vertex_colors(std::uint32_t id, const mesh::MeshGpuData& mesh) {
    if (usable_vertex_colors(mesh)) colored_.insert(id);
  }

  MeshArenaGroup& static_group() { return static_group_; }
  MeshArenaGroup& skinned_group() { return skinned_group_; }
  MeshArena& indices_u16() { return indices_u16_; }
  MeshArena& indices_u32() { return indices_u32_; }
  std::unordered_map<std::uint32_t, SkinnedMeshEntry>& skinned_meshes() { return skinned_; }
  bool keep_local_indices() const { return keep_local_indices_; }

 private:
  MeshStore(MeshArenaGroup static_group, MeshArenaGroup skinned_group, MeshArena u16, MeshArena u32, bool keep_local)
      : static_group_(std::move(static_group)),
        skinned_group_(std::move(skinned_group)),
        indices_u16_(std::move(u16)),
        indices_u32_(std::move(u32)),
        keep_local_indices_(keep_local) {}
  void release_location(MeshArenaGroup& group, const MeshLocation& location);

  MeshArenaGroup static_group_;
  MeshArenaGroup skinned_group_;
  MeshArena indices_u16_;
  MeshArena indices_u32_;
  std::unordered_map<std::uint32_t, StaticMeshEntry> static_;
  std::unordered_map<std::uint32_t, SkinnedMeshEntry> skinned_;
  std::unordered_set<std::uint32_t> colored_;
  bool keep_local_indices_ = false;
};

// The packed static vertices of a mesh, in order.
std::vector<PackedVertex> pack_static_vertices(const mesh::MeshGpuData& mesh);

// The keys, in the map's order, whose handle has no owner left (one that never had one counts).
template <class Map>
std::vector<IdPair> collect_dead_keys(const Map& handles) {
  std::vector<IdPair> dead;
  for (const auto& [key, handle] : handles) {
    if (handle.expired()) dead.push_back(IdPair{key.first, key.second});
  }
  return dead;
}

}  // namespace vesk_render
