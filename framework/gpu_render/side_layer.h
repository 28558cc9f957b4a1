#pragma once
// The two side layers a UI frame can draw into besides its main layer, each a target of its own
// with its own pipelines and instance buffer: the emissive layer (the light UI content emits, in
// the post-processing path's intermediate format, with "EMISSIVE" in every define set) and the
// post-bypass layer (content kept out of the post stack, in Rgba8Unorm, with an extra pipeline
// that erases the target under the drawn coverage).
//
// Variant numbers come from a counter over the build order: the blend modes take 0 to 3, then
// erase (post-bypass only) 4, then replace 4 on the emissive layer and 5 on the post-bypass
// layer. The numbering is the side layers' own (the main layer builds replace first).
#include <array>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/frame_uploads.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/retained_surface.h"
#include "framework/render/error.h"

namespace vesk_render {

inline constexpr std::uint64_t kSideLayerInstanceBytes = 16'384;

struct SideLayer {
  vesk_gpu::TextureFormat format;
  std::array<vesk_gpu::RenderPipelineHandle, 4> blend_pipelines;  // normal, add, multiply, screen
  vesk_gpu::RenderPipelineHandle replace_pipeline;
  std::optional<vesk_gpu::RenderPipelineHandle> erase_pipeline;  // post-bypass layer only
  UiLayerResources instances;
  bool post_bypass = false;
  // The emissive layer: set by the prepare once stored; the post-bypass layer: its mode.
  bool active = false;
  // Per-frame flags of the live renderer; cleared when the post-bypass mode is switched off.
  bool has_content = false;
  bool drawn = false;
  // What the live renderer draws into ("ui-emissive" or "ui-post-bypass") at its size, and the
  // visible region cut out of it when the frame is drawn on an enlarged surface.
  std::optional<TextureWithView> texture = std::nullopt;
  TargetSize texture_size{0, 0};
  std::optional<ViewportCrop> crop = std::nullopt;
  // The depth, hold and effect-group textures drawing into the layer reuses from frame to frame.
  UiTargetTextures textures = {};
};

// `side_layer_output_view`: the crop when there is one, else the texture; none unless the layer
// is active and has content.
std::optional<vesk_gpu::TextureViewHandle> side_layer_output_view(const SideLayer& layer);

// The renderer's two slots, empty until the prepare first needs a layer.
struct SideLayerSlots {
  std::optional<SideLayer> emissive_layer;
  std::optional<SideLayer> post_bypass_layer;
};

// The requests in build order: the four blend modes, erase (post-bypass only), then replace with
// "REPLACE" added. `layout` must outlive them.
std::vector<RenderPipelineRequest> side_layer_requests(const vesk_gpu::PipelineLayoutHandle& layout,
                                                       vesk_gpu::TextureFormat format, bool post_bypass);

// The built pipelines, in build order, sorted into their fields: the last is replace, the one
// before it erase on the post-bypass layer, and exactly four must remain. The failures are the
// backend errors "a side layer replacement pipeline" and "one side layer pipeline per blend mode"
// of operation "new".
struct SideLayerPipelines {
  std::array<vesk_gpu::RenderPipelineHandle, 4> blend;
  vesk_gpu::RenderPipelineHandle replace;
  std::optional<vesk_gpu::RenderPipelineHandle> erase;
};
std::expected<SideLayerPipelines, RenderError> sort_side_layer_pipelines(
    std::vector<vesk_gpu::RenderPipelineHandle> built, bool post_bypass);

// `side_layer_new`: each pipeline awaited in turn from the device's cache; the first failure ends
// the build, releasing what it made. The context outlives the build.
class SideLayerBuild {
 public:
  SideLayerBuild(const GpuContext& context, const vesk_gpu::PipelineLayoutHandle& ui_layout,
                 vesk_gpu::TextureFormat format, bool post_bypass);
  SideLayerBuild(SideLayerBuild&&) noexcept;
  SideLayerBuild& operator=(SideLayerBuild&&) noexcept;
  ~SideLayerBuild();
  std::optional<std::expected<SideLayer, RenderError>> poll(const vesk::Waker& waker);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

inline SideLayerBuild side_layer_new(const GpuContext& context, const vesk_gpu::PipelineLayoutHandle& ui_layout,
                                     vesk_gpu::TextureFormat format, bool post_bypass) {
  return SideLayerBuild(context, ui_layout, format, post_bypass);
}

}  // namespace vesk_render
