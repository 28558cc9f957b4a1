#pragma once
// The textures of a frame's upsert list: a texture the frame's materials sample only Linear may
// go to the mipmapped detail array, any other one goes to the albedo or block arrays. Both are
// resumable (the linear-colour pipelines may have to be built first); polling after the answer
// stops the program.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/frame_renderer/frame_assets.h"
#include "framework/gpu_render/material_textures/scene_texture_arrays.h"

namespace vesk_render {

// The detail layer a texture goes to: its current detail handle's layer when that lies below the
// layer count, else the first free one (a layer never used counts as free); none when all are in
// use.
std::optional<std::uint32_t> choose_detail_layer(const DetailTextures& detail, std::optional<std::uint32_t> handle,
                                                 std::uint32_t layer_count);

class MaterialTextureUpsert {
 public:
  MaterialTextureUpsert(SceneMaterialResources& resources, const vesk_gpu::Device& device, AssetLease id,
                        std::shared_ptr<const vesk_assets::texture::Texture> texture, bool linear_only);
  std::optional<std::expected<void, RenderError>> poll(const vesk::Waker& waker);

 private:
  enum class State : std::uint8_t { Start, Pipelines, Albedo, Finished };
  std::optional<std::expected<void, RenderError>> detail_or_albedo();
  std::optional<std::expected<void, RenderError>> finish(std::expected<void, RenderError> answer);

  SceneMaterialResources* resources_;
  vesk_gpu::Device device_;
  AssetLease id_;
  std::shared_ptr<const vesk_assets::texture::Texture> texture_;
  bool linear_only_;
  State state_ = State::Start;
  PendingStep pipelines_;
  std::optional<TextureUpsert> albedo_;
};
MaterialTextureUpsert upsert_material_texture(SceneMaterialResources& resources, const vesk_gpu::Device& device,
                                              AssetLease id, std::shared_ptr<const vesk_assets::texture::Texture> texture,
                                              bool linear_only);

// Step 3 and 4 of the upload: the detail plan from the linear-only textures, then every texture
// not already current, in list order, through the detail path when the frame's materials name it
// and straight to the arrays otherwise; each lease recorded once it uploaded. The first error
// ends the step.
class FrameTextureUploads {
 public:
  FrameTextureUploads(SceneMaterialResources& resources, const vesk_gpu::Device& device, FrameAssetLeases& leases,
                      std::span<const scene::HeldAsset<vesk_assets::texture::Texture>> textures,
                      TextureSamplingUsage usage);
  std::optional<std::expected<void, RenderError>> poll(const vesk::Waker& waker);

 private:
  SceneMaterialResources* resources_;
  vesk_gpu::Device device_;
  FrameAssetLeases* leases_;
  std::span<const scene::HeldAsset<vesk_assets::texture::Texture>> textures_;
  TextureSamplingUsage usage_;
  std::size_t next_ = 0;
  bool planned_ = false;
  bool finished_ = false;
  std::optional<MaterialTextureUpsert> material_;
  std::optional<TextureUpsert> plain_;
};

}  // namespace vesk_render
