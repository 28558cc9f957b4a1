/*
 * Keeps track of which mesh id occupies which ranges of the shared vertex and index arenas.
 * Inserting a static mesh frees whatever the id held, packs and uploads the vertices, and records
 * the location with its bounds; removing does the reverse through release_location. Static and
 * skinned meshes have separate vertex groups but share the two index arenas. Lookups only read the
 * maps and never touch the GPU.
 */
#include "framework/gpu_render/mesh_store/mesh_store.h"

#include <algorithm>
#include <span>

namespace vesk_render {
namespace {

// Returns the minimum x, y, z followed by the maximum. Starting from the first vertex keeps the
// origin out of the box: x values of 2 and 5 give 2 and 5, not 0 and 5. An empty mesh gives all
// zeros.
std::array<float, 6> mesh_store_bounds(const mesh::MeshGpuData& mesh) {
  if (mesh.vertices.empty()) return {};
  std::array<float, 6> b{mesh.vertices[0].position[0], mesh.vertices[0].position[1], mesh.vertices[0].position[2],
                         mesh.vertices[0].position[0], mesh.vertices[0].position[1], mesh.vertices[0].position[2]};
  for (const mesh::MeshVertex& v : mesh.vertices) {
    for (int axis = 0; axis < 3; ++axis) {
      b[axis] = std::min(b[axis], v.position[axis]);
      b[axis + 3] = std::max(b[axis + 3], v.position[axis]);
    }
  }
  const bool inverted = b[3] < b[0] || b[4] < b[1] || b[5] < b[2];
  return inverted ? std::array<float, 6>{} : b;
}

}  // namespace

std::expected<MeshStore, std::string> MeshStore::create(const vesk_gpu::Device& device, bool keep_local_indices,
                                                        const MeshStoreCapacities& capacities) {
  // The strides here must equal the sizes of the packed structs, because uploads derive element
  // counts from byte sizes. The first arena that fails ends creation with its error.
  auto static_group = create_mesh_arena_group(device, "mesh-vertices", sizeof(PackedVertex), capacities.static_vertices);
  if (!static_group) return std::unexpected(static_group.error());
  auto skinned_group =
      create_mesh_arena_group(device, "skinned-mesh-vertices", sizeof(PackedSkinnedVertex), capacities.skinned_vertices);
  if (!skinned_group) return std::unexpected(skinned_group.error());
  const vesk_gpu::c::WGPUFlags index = vesk_gpu::c::buffer_usage::Index;
  auto u16 = create_mesh_arena(device, "mesh-indices-u16", index, 2, capacities.indices_u16);
  if (!u16) return std::unexpected(u16.error());
  auto u32 = create_mesh_arena(device, "mesh-indices-u32", index, 4, capacities.indices_u32);
  if (!u32) return std::unexpected(u32.error());
  return MeshStore(std::move(*static_group), std::move(*skinned_group), std::move(*u16), std::move(*u32),
                   keep_local_indices);
}

std::vector<PackedVertex> pack_static_vertices(const mesh::MeshGpuData& mesh) {
  std::vector<PackedVertex> packed;
  packed.reserve(mesh.vertices.size());
  for (const mesh::MeshVertex& vertex : mesh.vertices) packed.push_back(pack_static_vertex(vertex));
  return packed;
}

void MeshStore::insert_static(const vesk_gpu::Device& device, std::uint32_t id, const mesh::MeshGpuData& mesh) {
  // Must come before the upload: overwriting the entry would lose the old location and its ranges
  // could never be freed. It also lets the new mesh reuse that space, and clears the colour mark
  // in case the new mesh has no usable colours.
  remove(id);
  const std::vector<PackedVertex> packed = pack_static_vertices(mesh);
  const MeshLocation location =
      upload_mesh(static_group_, indices_u16_, indices_u32_, device, std::as_bytes(std::span(packed)),
                  static_cast<std::uint32_t>(packed.size()), mesh, keep_local_indices_);
  static_[id] = StaticMeshEntry{location, mesh_store_bounds(mesh)};
  if (usable_vertex_colors(mesh)) colored_.insert(id);
}

// The location must be one that upload_mesh returned for this same group, and must be released
// once.
void MeshStore::release_location(MeshArenaGroup& group, const MeshLocation& location) {
  group.release(location.base_vertex, location.vertex_count);
  MeshArena& indices = location.index_u32 ? indices_u32_ : indices_u16_;
  // The stored count lacks the 16-bit padding: for 3 indices, 4 elements have to be returned, or
  // one would be lost on each removal.
  indices.release(location.first_index, released_index_count(location.index_count, location.index_u32));
}

// An unknown id changes nothing. Locations copied out earlier by `lookup` are stale after this, as
// their ranges may go to another mesh.
void MeshStore::remove(std::uint32_t id) {
  colored_.erase(id);
  if (auto found = static_.find(id); found != static_.end()) {
    // Copied because erasing destroys the entry, while its location is still needed for the
    // release.
    const StaticMeshEntry entry = found->second;
    static_.erase(found);
    if (entry.location) release_location(static_group_, *entry.location);
  } else if (auto skinned = skinned_.find(id); skinned != skinned_.end()) {
    const SkinnedMeshEntry entry = std::move(skinned->second);
    skinned_.erase(skinned);
    if (entry.location) release_location(skinned_group_, *entry.location);
  }
}

// An empty result means either that the id is not in the chosen map or that its entry has no
// location. The other map is not searched.
std::optional<MeshLocation> MeshStore::lookup(std::uint32_t id, bool skinned) const {
  if (skinned) {
    const auto found = skinned_.find(id);
    return found == skinned_.end() ? std::nullopt : found->second.location;
  }
  const auto found = static_.find(id);
  return found == static_.end() ? std::nullopt : found->second.location;
}

// Points into the map, so it must not be kept past a removal or re-insertion of the id. Unlike
// `lookup`, it tells a missing entry from one without a location.
const StaticMeshEntry* MeshStore::static_entry(std::uint32_t id) const {
  const auto found = static_.find(id);
  return found == static_.end() ? nullptr : &found->second;
}

}  // namespace vesk_render
