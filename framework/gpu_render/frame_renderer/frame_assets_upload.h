#pragma once
// A scene view's frame asset upload, in its order: textures no one holds evicted, the frame's
// textures (detail plan first), static meshes, skinned meshes, the vertex-colour pipelines, the
// morph sets, then the materials (dropped ones released first, each new one's pipelines prepared
// before it is placed). Any error ends the call at once
// and is returned, except a full material table: the first such error comes back at the end.
// Resumable; polling after the answer stops the program, and once polled it stays where it is
// (its later steps point back at it).
#include <expected>
#include <optional>

#include "framework/gpu/gpu.h"
#include "framework/gpu/limits.h"
#include "framework/gpu_render/frame_renderer/frame_assets.h"
#include "framework/gpu_render/frame_renderer/frame_material_uploads.h"
#include "framework/gpu_render/frame_renderer/frame_mesh_assets.h"
#include "framework/gpu_render/frame_renderer/frame_texture_assets.h"
#include "framework/gpu_render/scene_pass/scene_pipelines.h"

namespace vesk_render {

// What the upload writes into, borrowed until it answers.
struct FrameAssetTargets {
  SceneMaterialResources& materials;
  FrameMeshTargets meshes;
  Group1Sources group1;
  vesk_gpu::Limits limits;
  // The pipelines the vertex-colour variants are made in; none skips them.
  ScenePipelines* pipelines = nullptr;
  bool& vertex_colour_pipelines_made;
};

class FrameAssetsUpload {
 public:
  FrameAssetsUpload(FrameAssetTargets targets, const vesk_gpu::Device& device, FrameAssetLeases& leases,
                    const scene::SceneFrame& frame);
  std::optional<std::expected<void, RenderError>> poll(const vesk::Waker& waker);

 private:
  enum class Step : std::uint8_t { Start, Textures, Meshes, Morphs, Materials, Finished };
  std::optional<std::expected<void, RenderError>> finish(std::expected<void, RenderError> answer);
  bool any_vertex_colours();
  // Before a morph set is packed: the morph mesh kinds the pipelines lack, then the vertex-colour
  // variants.
  PendingStep morph_pipelines_step();

  FrameAssetTargets targets_;
  vesk_gpu::Device device_;
  FrameAssetLeases* leases_;
  const scene::SceneFrame* frame_;
  Step step_ = Step::Start;
  std::optional<FrameTextureUploads> textures_;
  PendingStep colours_;
  std::size_t next_morph_ = 0;
  PendingStep morph_pipelines_;
  std::optional<FrameMaterialUploads> materials_;
};
FrameAssetsUpload frame_assets_upload(FrameAssetTargets targets, const vesk_gpu::Device& device,
                                      FrameAssetLeases& leases, const scene::SceneFrame& frame);

}  // namespace vesk_render
