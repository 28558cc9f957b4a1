/*
 * Keeps a view's GPU textures and material rows in step with the assets its scenes submit. Weak
 * references record what was uploaded, so an expired one marks something whose storage can be
 * given back without the record keeping the asset alive. Materials are checked, and clamped if
 * need be, on a copy before they reach the table. That check wants a handle for each texture they
 * name, so textures have to be in place before the materials that use them.
 */
#include "framework/gpu_render/frame_renderer/frame_assets.h"

#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

#include "framework/gpu_render/frame_renderer/upload_outcome.h"
#include "framework/render/material/material_error.h"
#include "framework/render/material/texture_slots.h"
#include "framework/render/material/validation.h"

namespace vesk_render {

namespace frame_assets_detail {

// The built-in white texture and the default material share the id no asset ever gets.
bool is_builtin_id(AssetLease id) { return id == kWhiteTexture; }

// Scenes often carry many materials authored the same way: one line tells the author, the rest
// are clamped without repeating it.
void warn_material_clamped_once(const std::string& failure) {
  // One flag for the whole process, shared by all views and threads. The message is captured by
  // reference, which is sound because call_once runs the lambda before returning.
  static std::once_flag warned;
  std::call_once(warned, [&failure] {
    std::fprintf(stderr, "vesk: warning: %s; clamped into range (later materials are clamped silently)\n",
                 failure.c_str());
  });
}

}  // namespace frame_assets_detail

TextureIdSet referenced_texture_ids(std::span<const scene::HeldAsset<material::Material>> materials) {
  TextureIdSet ids;
  for (const auto& held : materials) {
    // An entry may carry an id without an object; it names no textures and is skipped.
    if (!held.asset) continue;
    for (const material::TextureSlot& slot : material::material_texture_slots(*held.asset)) {
      ids.insert(slot.texture.texture);
    }
  }
  return ids;
}

TextureSamplingUsage texture_sampling_usage(std::span<const scene::HeldAsset<material::Material>> materials) {
  TextureSamplingUsage usage;
  for (const auto& held : materials) {
    if (!held.asset) continue;
    for (const material::TextureSlot& slot : material::material_texture_slots(*held.asset)) {
      const bool linear = slot.texture.sampling == material::TextureSampling::Linear;
      const auto [entry, inserted] = usage.try_emplace(slot.texture.texture, linear);
      // One slot that samples otherwise settles the answer for good: Linear, another mode, then
      // Linear again gives true, false, false, whatever the order of the materials.
      if (!inserted) entry->second = entry->second && linear;
    }
  }
  return usage;
}

std::vector<AssetLease> evict_frame_textures(SceneMaterialResources& resources, FrameAssetLeases& leases,
                                             std::span<const scene::HeldAsset<material::Material>> materials) {
  const TextureIdSet keep = referenced_texture_ids(materials);
  // Raw pointers are enough here, since the span's entries hold the assets for the whole call.
  std::vector<const material::Material*> live;
  for (const auto& held : materials) {
    if (held.asset) live.push_back(held.asset.get());
  }
  std::vector<AssetLease> evicted;
  for (const auto& [id, weak] : leases.textures) {
    // An expired reference means that nobody holds the texture asset any more. Nothing is reported
    // as pending from here.
    const TextureHolders holders{.strongly_held = !weak.expired(), .pending = false};
    if (texture_evictable(id, holders, live, keep)) evicted.push_back(id);
  }
  // Done in a second pass because erasing from the map while iterating over it would invalidate
  // the loop's iterator.
  for (AssetLease id : evicted) {
    leases.textures.erase(id);
    // The built-in texture loses its lease but keeps its handle, because materials may name it at
    // any time and it is accepted without a lookup.
    if (frame_assets_detail::is_builtin_id(id)) continue;
    const auto handle = resources.texture_handles.find(id);
    if (handle == resources.texture_handles.end()) continue;
    // The handle number is copied out first, as erasing the entry invalidates the iterator it is
    // read through.
    const std::uint32_t released = handle->second;
    resources.texture_handles.erase(handle);
    release_texture_handle(resources, released);
  }
  // Includes ids that had no handle to release, so the count can exceed the number of handles
  // given back.
  return evicted;
}

void release_dropped_materials(SceneMaterialResources& resources, FrameAssetLeases& leases) {
  if (leases.materials.empty()) return;
  std::vector<AssetLease> dead;
  for (const auto& [id, weak] : leases.materials) {
    if (weak.expired()) dead.push_back(id);
  }
  for (AssetLease id : dead) {
    leases.materials.erase(id);
    // The default material shares the built-in id, so its row must outlive any lease recorded
    // under that id.
    if (!frame_assets_detail::is_builtin_id(id)) resources.table.release(resources.material_rows, id);
  }
}

std::string material_asset_name(AssetLease id) { return to_string(id); }

std::expected<material::Material, RenderError> frame_material_to_place(const SceneMaterialResources& resources,
                                                                      AssetLease id,
                                                                      const material::Material& material) {
  const std::string name = material_asset_name(id);
  // The submitted material is const and belongs to the scene, so clamping changes this copy and
  // the host's values stay as authored.
  material::Material placing = material;
  if (auto valid = material::validate_material_named(material, name); !valid) {
    material::clamp_material_into_range(placing);
    // Clamping may not cure every failure, so the result is validated again. If it still fails,
    // the second error is returned; if it passes, the warning quotes the first one, which
    // describes what the author wrote.
    if (auto clamped = material::validate_material_named(placing, name); !clamped) {
      return std::unexpected(RenderError{Backend{"upsert_material", material::to_string(clamped.error())}});
    }
    frame_assets_detail::warn_material_clamped_once(material::to_string(valid.error()));
  }
  // Stops at the first slot texture without a handle, before the table is touched, so a rejected
  // material leaves the table as it was.
  for (const material::TextureSlot& slot : material::material_texture_slots(placing)) {
    const AssetLease texture = slot.texture.texture;
    if (frame_assets_detail::is_builtin_id(texture) || resources.texture_handles.contains(texture)) continue;
    // The message names the material rather than the slot.
    const material::MaterialError missing = material::material_error::TextureNotUploaded{texture, name};
    return std::unexpected(RenderError{Backend{"upsert_material", material::to_string(missing)}});
  }
  return placing;
}

std::expected<void, RenderError> upsert_frame_material(SceneMaterialResources& resources,
                                                       const vesk_gpu::Device& device, AssetLease id,
                                                       const material::Material& material) {
  auto placing = frame_material_to_place(resources, id, material);
  if (!placing) return std::unexpected(std::move(placing.error()));
  // Places the checked copy, not the argument. The lease is not recorded here, so the caller does
  // that after success.
  auto placed = resources.table.upsert(resources.material_rows, resources.texture_handles, device, id, *placing);
  if (!placed) return std::unexpected(placed.error());
  return {};
}

PendingStep upload_view_assets(PendingStep upload) {
  // The lambda owns the wrapped step and can be polled repeatedly. An empty optional means "still
  // pending" and is passed on as such; the waker goes to the inner step, and the outcome is
  // translated once there is an answer.
  return [upload = std::move(upload)](const vesk::Waker& waker) -> std::optional<std::expected<void, RenderError>> {
    auto answer = upload(waker);
    if (!answer) return std::nullopt;
    return frame_upload_outcome(std::move(*answer));
  };
}

}  // namespace vesk_render
