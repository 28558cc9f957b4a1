/*
 * Uploads a frame's static and skinned meshes into the mesh store and then packs morph targets
 * against the places those meshes got. Both kinds of mesh draw their dense index from one intern
 * table, and the id-to-index map filled during the mesh uploads is how a morph set later finds its
 * mesh. The leases record what was uploaded under which id, and a lease is written only after its
 * upload succeeded. That makes the order matter: meshes first, morph sets second.
 */
#include "framework/gpu_render/frame_renderer/frame_mesh_assets.h"

#include "framework/gpu_render/frame_renderer/frame_skinned_upload.h"
#include "framework/gpu_render/morph_gpu/morph_packing.h"

namespace vesk_render {

namespace frame_mesh_assets_detail {

std::uint32_t mesh_index_of(const FrameMeshTargets& targets, AssetLease id) {
  // Index and generation together form the key, so two ids that share an index but differ in
  // generation are interned as different pairs.
  const std::uint32_t index = intern_index(targets.indices, IdPair{id.index, id.generation});
  targets.mesh_keys[id] = index;
  return index;
}

// A mesh uploaded anew under `index`: its old deltas no longer fit its vertices.
void forget_morphs(const FrameMeshTargets& targets, FrameAssetLeases& leases, std::uint32_t index, AssetLease id) {
  targets.morph_records.erase(index);
  targets.morph_shapes.erase(index);
  // Without dropping the lease, an unchanged morph set could pass as current and be skipped
  // although its record is gone.
  leases.morph_sets.erase(id);
}

}  // namespace frame_mesh_assets_detail

std::expected<void, RenderError> upload_frame_mesh_lists(const FrameMeshTargets& targets, const vesk_gpu::Device& device,
                                                         FrameAssetLeases& leases, const scene::SceneFrame& frame) {
  namespace d = frame_mesh_assets_detail;
  for (const auto& held : frame.meshes) {
    if (!held.asset || lease_is_current(leases.meshes, held.lease, held.asset)) continue;
    targets.cascades_rendered = false;
    const std::uint32_t index = d::mesh_index_of(targets, held.lease);
    targets.store.insert_static(device, index, *held.asset);
    leases.meshes[held.lease] = held.asset;
    d::forget_morphs(targets, leases, index, held.lease);
  }
  for (const auto& held : frame.skinned_meshes) {
    if (!held.asset || lease_is_current(leases.skinned_meshes, held.lease, held.asset)) continue;
    // Set before the upload, so the cascades are marked even when that upload then fails.
    targets.cascades_rendered = false;
    const std::uint32_t index = d::mesh_index_of(targets, held.lease);
    auto uploaded = upload_frame_skinned_mesh(targets.store, targets.joint_boxes, device, index, *held.asset);
    // The mesh has its index and key by now but no new lease, and its morph data is left as it
    // was.
    if (!uploaded) return std::unexpected(uploaded.error());
    d::forget_morphs(targets, leases, index, held.lease);
    leases.skinned_meshes[held.lease] = held.asset;
  }
  return {};
}

std::expected<MorphSetMesh, RenderError> frame_morph_set_mesh(const FrameMeshTargets& targets, AssetLease mesh) {
  const auto key = targets.mesh_keys.find(mesh);
  if (key == targets.mesh_keys.end()) return std::unexpected(RenderError{MeshNotUploaded{mesh}});
  const std::uint32_t index = key->second;
  // Static and skinned meshes share the index range, so the store is asked which kind holds this
  // one before the lookup.
  const bool skinned = targets.store.skinned_meshes().contains(index);
  const std::optional<MeshLocation> location = targets.store.lookup(index, skinned);
  // A key alone does not prove there are vertices: a skinned mesh gets its key before its upload
  // can fail.
  if (!location) return std::unexpected(RenderError{MeshNotUploaded{mesh}});
  return MorphSetMesh{index, skinned, *location};
}

std::expected<void, RenderError> upload_frame_morph_set(const FrameMeshTargets& targets, const vesk_gpu::Device& device,
                                                        const vesk_gpu::Limits& limits, const Group1Sources& group1,
                                                        FrameAssetLeases& leases,
                                                        const scene::HeldAsset<scene::MorphTargetSet>& held) {
  auto mesh = frame_morph_set_mesh(targets, held.lease);
  if (!mesh) return std::unexpected(std::move(mesh.error()));
  // Packed for the mesh's present base vertex and vertex count, which is why a mesh uploaded again
  // needs its set packed again.
  auto packed = pack_morph_targets(targets.morph_records, device, limits, group1, mesh->skinned, mesh->index,
                                   *held.asset, mesh->location.base_vertex, mesh->location.vertex_count);
  if (!packed) return std::unexpected(packed.error());
  // Relies on successful packing having stored a record under this same index. The shape below
  // copies its counts from that record, so the two agree.
  const PackedMorphTargets& record = targets.morph_records.at(mesh->index).packed;
  targets.morph_shapes[mesh->index] = MorphShape{record.targets, record.vertices, record.streams};
  leases.morph_sets[held.lease] = held.asset;
  return {};
}

std::expected<void, RenderError> upload_frame_morph_sets(const FrameMeshTargets& targets, const vesk_gpu::Device& device,
                                                         const vesk_gpu::Limits& limits, const Group1Sources& group1,
                                                         FrameAssetLeases& leases, const scene::SceneFrame& frame) {
  for (const auto& held : frame.morph_sets) {
    if (!held.asset || lease_is_current(leases.morph_sets, held.lease, held.asset)) continue;
    if (auto uploaded = upload_frame_morph_set(targets, device, limits, group1, leases, held); !uploaded) {
      // Ends at the first failure: if the second of three sets fails, the first keeps its lease
      // and the third is not tried.
      return uploaded;
    }
  }
  return {};
}

std::expected<void, RenderError> upload_frame_meshes(const FrameMeshTargets& targets, const vesk_gpu::Device& device,
                                                     const vesk_gpu::Limits& limits, const Group1Sources& group1,
                                                     FrameAssetLeases& leases, const scene::SceneFrame& frame) {
  // A morph set may belong to a mesh that first arrives in this frame, so its key must exist
  // before the sets are packed. When a mesh fails, no set is packed.
  if (auto lists = upload_frame_mesh_lists(targets, device, leases, frame); !lists) return lists;
  return upload_frame_morph_sets(targets, device, limits, group1, leases, frame);
}

}  // namespace vesk_render
