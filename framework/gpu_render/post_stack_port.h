#pragma once
// The compositor's port to the post stack, and the post-processing path of UI frames built over
// it (`UiPost`): a frame with a post block draws its UI into an intermediate target that the post
// stack then resolves into the frame. The default port refuses to build, so a frame with a post
// block fails its prepare with "render unavailable: ..." until the post stack is linked in.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/color_lut.h"
#include "framework/gpu_render/compositor_targets.h"
#include "framework/gpu_render/host_frame.h"
#include "framework/gpu_render/render_graph.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/render/error.h"
#include "framework/gpu_render/scene_viewport.h"
#include "framework/gpu_render/ui_composite.h"

namespace vesk_render {

inline constexpr std::string_view kPostStackMissing = "the post-processing stack is not part of this build";

// Rgba16Float when the adapter renders and blends it, else Rgba8Unorm.
vesk_gpu::TextureFormat choose_post_format(const vesk_gpu::Adapter& adapter);
// The same choice from Rgba16Float's capabilities.
vesk_gpu::TextureFormat post_format_for(const vesk_gpu::FormatCapabilities& rgba16_float);

// What the post path of one frame draws: the clear colour (stored sRGB values, as the host
// frame's), the scene viewports when the frame runs its "scene-viewports" pass (present even when
// empty: that pass then only clears), the root UI surface and the emissive layer, and the
// scene-viewport pipeline for the intermediate format.
struct UiPostFrame {
  std::array<float, 4> clear_color{};
  std::optional<std::vector<SceneViewportDraw>> viewport_draws{};
  std::optional<vesk_gpu::TextureViewHandle> root_view{};
  std::optional<vesk_gpu::TextureViewHandle> emissive_view{};
  vesk_gpu::RenderPipelineHandle viewport_pipeline{};
};

// The post stack's pipelines with its colour-LUT tables (`next_slot` 1) and identity LUT.
class PostStack {
 public:
  virtual ~PostStack() = default;
  // `ui_post_prepare`: the frame's uniforms and history targets, from a copy of its post block.
  virtual void ui_post_prepare(const GpuContext& gpu, const PostBlock& block, bool emissive, TargetSize viewport) = 0;
  // `ui_post_pass`: the frame's post passes into `frame`; the new handle.
  virtual GraphHandle ui_post_pass(RenderGraph& graph, GraphHandle frame, TargetSize viewport,
                                   const UiPostFrame& inputs) = 0;

  ColorLutTables luts;
  std::optional<ColorLut> identity_lut;  // of size 2
};

struct PostStackRequest {
  std::shared_ptr<GpuContext> gpu;
  std::shared_ptr<DeviceSharedState> shared;  // device_shared_state
  vesk_gpu::TextureFormat intermediate_format;
  vesk_gpu::TextureFormat output_format;
  std::uint8_t setting_a = 0;
  std::uint8_t setting_b = 0;
};

class PostStackBuild {
 public:
  virtual ~PostStackBuild() = default;
  virtual std::optional<std::expected<std::unique_ptr<PostStack>, RenderError>> poll(const vesk::Waker& waker) = 0;
};

class PostStackPort {
 public:
  virtual ~PostStackPort() = default;
  // `post_stack_pipelines`: the default fails with the unavailable kind.
  virtual std::unique_ptr<PostStackBuild> post_stack_pipelines(const PostStackRequest& request) const;
};

// Built once, in full or not at all, by the first prepare of a frame with a post block.
struct UiPost {
  std::unique_ptr<PostStack> stack;
  vesk_gpu::TextureFormat intermediate_format;
  SceneViewportPass viewport;  // for the intermediate format, variant 0, no defines
  UiComposite composite;       // decodes sRGB, straight alpha
};

}  // namespace vesk_render
