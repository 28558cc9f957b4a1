#pragma once
// The bookkeeping of a scene view's frame asset upload: which asset objects were uploaded under
// which id (a weak reference each, so an asset the scene let go of is noticed), which textures the
// frame's materials name and how they sample them, the textures and material rows given back
// when their assets are gone, and the frame's materials placed in the table.
//
// An asset is uploaded only when the scene submits a different object under its id than the one
// recorded; a lease is recorded only after its asset uploaded, so a failed one is tried again by
// the next frame.
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/material_textures/scene_texture_arrays.h"
#include "framework/render/asset_lease.h"
#include "framework/render/error.h"
#include "framework/render/scene/frame.h"

namespace vesk_render {

template <class T>
using AssetLeaseMap = std::unordered_map<AssetLease, std::weak_ptr<const T>, AssetLeaseHash>;

// One map per upsert list, kept with the view's prepared scene.
struct FrameAssetLeases {
  AssetLeaseMap<mesh::MeshGpuData> meshes;
  AssetLeaseMap<skinned_mesh::SkinnedMeshGpuData> skinned_meshes;
  AssetLeaseMap<scene::MorphTargetSet> morph_sets;
  AssetLeaseMap<material::Material> materials;
  AssetLeaseMap<vesk_assets::texture::Texture> textures;
};

// Whether the object recorded under `id` is still the very one submitted.
template <class T>
bool lease_is_current(const AssetLeaseMap<T>& leases, AssetLease id, const std::shared_ptr<const T>& asset) {
  const auto found = leases.find(id);
  if (found == leases.end() || !asset) return false;
  const std::shared_ptr<const T> held = found->second.lock();
  return held && held.get() == asset.get();
}

using TextureIdSet = std::unordered_set<AssetLease, AssetLeaseHash>;
// The texture ids any slot of any submitted material names.
TextureIdSet referenced_texture_ids(std::span<const scene::HeldAsset<material::Material>> materials);
// Texture id -> linear-only: true while every slot naming the id samples Linear.
using TextureSamplingUsage = std::unordered_map<AssetLease, bool, AssetLeaseHash>;
TextureSamplingUsage texture_sampling_usage(std::span<const scene::HeldAsset<material::Material>> materials);

// Step 1: every recorded texture that no submitted material names and whose asset nobody holds
// leaves the lease map; the white texture stops there, any other one also leaves the handle map
// and gives its handle's storage back. The ids evicted, in map order.
std::vector<AssetLease> evict_frame_textures(SceneMaterialResources& resources, FrameAssetLeases& leases,
                                             std::span<const scene::HeldAsset<material::Material>> materials);

// The first step of the materials: every recorded material whose asset is gone leaves the lease
// map and, unless it is the white id, gives its row back.
void release_dropped_materials(SceneMaterialResources& resources, FrameAssetLeases& leases);

// A material's name in messages: its id as `AssetLease { index: …, generation: … }`.
std::string material_asset_name(AssetLease id);

// What of a submitted material goes into the table: the material validated under its name, every
// slot texture (the white one aside) with a handle. Errors: context "upsert_material" with the
// material error's text.
std::expected<material::Material, RenderError> frame_material_to_place(const SceneMaterialResources& resources,
                                                                      AssetLease id,
                                                                      const material::Material& material);

// One material into the table: `frame_material_to_place`, then placed; the table's own errors (a
// full table among them) unchanged.
std::expected<void, RenderError> upsert_frame_material(SceneMaterialResources& resources,
                                                       const vesk_gpu::Device& device, AssetLease id,
                                                       const material::Material& material);

// The submitted materials not already current, in list order, each lease recorded once it is
// placed. A full table does not stop the loop: the first such error is returned at the end (the
// materials that did not fit draw with row 0); any other error ends the call at once. Dropped
// materials give their rows back first. Without pipelines to prepare, this is
// FrameMaterialUploads (frame_material_uploads.h) run in one go.
std::expected<void, RenderError> upload_frame_materials(SceneMaterialResources& resources,
                                                        const vesk_gpu::Device& device, FrameAssetLeases& leases,
                                                        std::span<const scene::HeldAsset<material::Material>> materials);

// A view's asset upload as its frame sees it: pending while the upload is, then nothing for
// success and for a full material table, every other error unchanged.
PendingStep upload_view_assets(PendingStep upload);

}  // namespace vesk_render
