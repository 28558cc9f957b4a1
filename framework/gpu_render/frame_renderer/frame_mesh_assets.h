#pragma once
// The meshes of a frame's upsert lists: static meshes, skinned meshes and morph-target sets, in
// that order, each skipped when the very object was uploaded under its id before. Uploading a
// mesh again forgets its morph record and morph lease, so its set is packed again against the new
// vertices in the same call. The shadow cascades are marked for drawing again for every mesh
// uploaded.
#include <cstdint>
#include <expected>

#include "framework/gpu/gpu.h"
#include "framework/gpu/limits.h"
#include "framework/gpu_render/frame_renderer/frame_assets.h"
#include "framework/gpu_render/gpu_util.h"
#include "framework/gpu_render/joint_palette/group1_sets.h"
#include "framework/gpu_render/scene_draws/draw_entries.h"
#include "framework/gpu_render/scene_draws/gather.h"
#include "framework/render/error.h"
#include "framework/render/scene/frame.h"

namespace vesk_render {

// The scene pass's maps the mesh uploads fill; borrowed for one call.
struct FrameMeshTargets {
  MeshStore& store;
  InternState& indices;  // mesh id -> dense mesh index
  MeshKeyMap& mesh_keys;
  JointBoxMap& joint_boxes;
  MorphRecords& morph_records;
  MorphShapeMap& morph_shapes;
  bool& cascades_rendered;
};

// Errors end the call at once, leaving what uploaded before in place: a skinned mesh's
// validation error unchanged, a morph set for a mesh id never uploaded the not-uploaded error
// (kind 8), the packing errors of "pack_morph_targets".
// Static then skinned meshes.
std::expected<void, RenderError> upload_frame_mesh_lists(const FrameMeshTargets& targets, const vesk_gpu::Device& device,
                                                         FrameAssetLeases& leases, const scene::SceneFrame& frame);
// The mesh a morph set deforms: its index, whether it is skinned and where its vertices are; the
// not-uploaded error (kind 8) when the id has no index or no location.
struct MorphSetMesh {
  std::uint32_t index = 0;
  bool skinned = false;
  MeshLocation location;
};
std::expected<MorphSetMesh, RenderError> frame_morph_set_mesh(const FrameMeshTargets& targets, AssetLease mesh);
// One morph set packed against its mesh, its record and shape replacing the old ones, its lease
// recorded.
std::expected<void, RenderError> upload_frame_morph_set(const FrameMeshTargets& targets, const vesk_gpu::Device& device,
                                                        const vesk_gpu::Limits& limits, const Group1Sources& group1,
                                                        FrameAssetLeases& leases,
                                                        const scene::HeldAsset<scene::MorphTargetSet>& held);
// The morph sets not already current, against the meshes uploaded so far (no pipelines prepared).
std::expected<void, RenderError> upload_frame_morph_sets(const FrameMeshTargets& targets, const vesk_gpu::Device& device,
                                                         const vesk_gpu::Limits& limits, const Group1Sources& group1,
                                                         FrameAssetLeases& leases, const scene::SceneFrame& frame);
// Both in order.
std::expected<void, RenderError> upload_frame_meshes(const FrameMeshTargets& targets, const vesk_gpu::Device& device,
                                                     const vesk_gpu::Limits& limits, const Group1Sources& group1,
                                                     FrameAssetLeases& leases, const scene::SceneFrame& frame);

}  // namespace vesk_render
