/*
 * Uploads a frame's textures in list order, keeping its place between polls. FrameTextureUploads
 * plans the detail array once from the linear-only textures, then drives one upload at a time and
 * records its lease on success. MaterialTextureUpsert handles one texture: it waits for pipelines
 * if needed, then tries a detail layer and falls back to the albedo path. Both work on the
 * caller's SceneMaterialResources, so its handles and detail plan carry over from one texture to
 * the next.
 */
#include "framework/gpu_render/frame_renderer/frame_texture_assets.h"

#include <vector>

#include "framework/base/fatal.h"

namespace vesk_render {

namespace frame_texture_assets_detail {

RenderError white_replaced() {
  return RenderError{Backend{"upsert_material_texture",
                             "upsert_material_texture: the built-in white texture cannot be replaced"}};
}

}  // namespace frame_texture_assets_detail

std::optional<std::uint32_t> choose_detail_layer(const DetailTextures& detail, std::optional<std::uint32_t> handle,
                                                 std::uint32_t layer_count) {
  // With four layers, a handle of kDetailHandleBase + 2 keeps layer 2, while kDetailHandleBase + 4
  // lies outside the range and goes on to the search.
  if (handle && *handle >= kDetailHandleBase && *handle < kDetailHandleBase + layer_count) {
    return *handle - kDetailHandleBase;
  }
  for (std::uint32_t layer = 0; layer < layer_count; ++layer) {
    // A negative owner marks a free layer, and a layer beyond the end of owners has no owner yet.
    // With four layers, owners {5, -1} give layer 1 and owners {5, 7} give layer 2.
    if (layer >= detail.owners.size() || detail.owners[layer] < 0) return layer;
  }
  return std::nullopt;
}

MaterialTextureUpsert::MaterialTextureUpsert(SceneMaterialResources& resources, const vesk_gpu::Device& device,
                                             AssetLease id, std::shared_ptr<const vesk_assets::texture::Texture> texture,
                                             bool linear_only)
    : resources_(&resources), device_(device), id_(id), texture_(std::move(texture)), linear_only_(linear_only) {}

// Answers from poll and detail_or_albedo pass through here, so the state is Finished before the
// caller sees one.
std::optional<std::expected<void, RenderError>> MaterialTextureUpsert::finish(std::expected<void, RenderError> answer) {
  state_ = State::Finished;
  return answer;
}

// Either answers at once with the result of the detail upload, or starts an albedo upload, sets
// the state to Albedo and returns empty for poll to carry on.
std::optional<std::expected<void, RenderError>> MaterialTextureUpsert::detail_or_albedo() {
  SceneMaterialResources& resources = *resources_;
  DetailTextures& detail = resources.detail;
  const auto to_albedo = [&]() -> std::optional<std::expected<void, RenderError>> {
    albedo_.emplace(upsert_texture_rgba8(resources, device_, id_, texture_));
    state_ = State::Albedo;
    return std::nullopt;
  };
  // With neither a detail array nor a plan, a plan is tried from this texture alone; if there is
  // still none, the texture counts as a miss and takes the albedo path.
  if (!detail.texture && !detail.plan) {
    const vesk_assets::texture::Texture* one[] = {texture_.get()};
    plan_detail_array(resources, one);
  }
  if (!detail.plan) {
    detail.misses += 1;
    return to_albedo();
  }
  std::optional<std::uint32_t> current;
  // The present handle lets a texture that already has a detail layer keep it. A handle outside
  // the detail range does not steer the choice but is still passed to the upload.
  if (const auto found = resources.texture_handles.find(id_); found != resources.texture_handles.end()) {
    current = found->second;
  }
  const std::optional<std::uint32_t> layer = choose_detail_layer(detail, current, detail.plan->plan.layers);
  if (!layer) {
    detail.misses += 1;
    return to_albedo();
  }
  return finish(upload_material_detail(resources, device_, id_, *texture_, *layer, current));
}

std::optional<std::expected<void, RenderError>> MaterialTextureUpsert::poll(const vesk::Waker& waker) {
  if (state_ == State::Finished) vesk::fatal("a material texture upsert was polled after it answered");
  if (state_ == State::Start) {
    // A texture takes the detail route only when it is linear-only and has RGBA8 pixels. The null
    // test precedes each use of the texture, and a null one is left to the albedo upload.
    if (!linear_only_ || !texture_ || !texture_->rgba8_pixels()) {
      albedo_.emplace(upsert_texture_rgba8(*resources_, device_, id_, texture_));
      state_ = State::Albedo;
    } else if (id_ == kWhiteTexture) {
      return finish(std::unexpected(frame_texture_assets_detail::white_replaced()));
    } else {
      const auto handle = resources_->texture_handles.find(id_);
      const bool linear_data = !texture_->format.is_srgb();
      // Pipelines are prepared only for non-sRGB data whose id already has a handle, and only if
      // the hook is set. Otherwise pipelines_ stays empty and the next state passes straight
      // through.
      if (linear_data && handle != resources_->texture_handles.end() &&
          resources_->hooks.prepare_linear_colour_pipelines) {
        pipelines_ = resources_->hooks.prepare_linear_colour_pipelines(handle->second);
      }
      state_ = State::Pipelines;
    }
  }
  if (state_ == State::Pipelines) {
    if (pipelines_) {
      auto ready = pipelines_(waker);
      if (!ready) return std::nullopt;
      if (!*ready) return finish(std::unexpected(ready->error()));
    }
    auto answer = detail_or_albedo();
    // An empty answer here means the albedo upload was just started, so control falls through and
    // polls it in this same call, giving it the waker.
    if (answer || state_ == State::Finished) return answer;
  }
  auto answer = albedo_->poll(waker);
  if (!answer) return std::nullopt;
  return finish(std::move(*answer));
}

MaterialTextureUpsert upsert_material_texture(SceneMaterialResources& resources, const vesk_gpu::Device& device,
                                              AssetLease id, std::shared_ptr<const vesk_assets::texture::Texture> texture,
                                              bool linear_only) {
  return MaterialTextureUpsert(resources, device, id, std::move(texture), linear_only);
}

// Keeps pointers to the resources and leases and a span over the textures, so all three must
// outlive the uploads.
FrameTextureUploads::FrameTextureUploads(SceneMaterialResources& resources, const vesk_gpu::Device& device,
                                         FrameAssetLeases& leases,
                                         std::span<const scene::HeldAsset<vesk_assets::texture::Texture>> textures,
                                         TextureSamplingUsage usage)
    : resources_(&resources), device_(device), leases_(&leases), textures_(textures), usage_(std::move(usage)) {}

std::optional<std::expected<void, RenderError>> FrameTextureUploads::poll(const vesk::Waker& waker) {
  if (finished_) vesk::fatal("the frame's texture uploads were polled after they answered");
  if (!planned_) {
    // Set at the first poll, so a resumed call does not plan again.
    planned_ = true;
    std::vector<const vesk_assets::texture::Texture*> linear_only;
    for (const auto& held : textures_) {
      const auto used = usage_.find(held.lease);
      // The flag stored for a lease tells whether its use is linear-only; only those textures
      // shape the detail plan.
      if (held.asset && used != usage_.end() && used->second) linear_only.push_back(held.asset.get());
    }
    plan_detail_array(*resources_, linear_only);
  }
  while (next_ < textures_.size()) {
    const auto& held = textures_[next_];
    // Both empty means that no upload is running for this entry. A resumed poll skips the start
    // and goes on with the one in flight.
    if (!material_ && !plain_) {
      if (!held.asset || lease_is_current(leases_->textures, held.lease, held.asset)) {
        ++next_;
        continue;
      }
      // A texture found here with a false flag still goes through MaterialTextureUpsert, which
      // sends it to the albedo path.
      if (const auto used = usage_.find(held.lease); used != usage_.end()) {
        material_.emplace(upsert_material_texture(*resources_, device_, held.lease, held.asset, used->second));
      } else {
        plain_.emplace(upsert_texture_rgba8(*resources_, device_, held.lease, held.asset));
      }
    }
    auto answer = material_ ? material_->poll(waker) : plain_->poll(waker);
    if (!answer) return std::nullopt;
    material_.reset();
    plain_.reset();
    if (!*answer) {
      finished_ = true;
      return std::unexpected(answer->error());
    }
    // Recorded only after success, so a failed texture is not taken for current later, while those
    // uploaded before it stay recorded.
    leases_->textures[held.lease] = held.asset;
    ++next_;
  }
  finished_ = true;
  return std::expected<void, RenderError>{};
}

}  // namespace vesk_render
