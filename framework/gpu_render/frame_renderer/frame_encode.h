#pragma once
// `frame_encode`: one scene frame as a render graph. Preparation (post plan, draw lists) runs
// first; then the graph declares the frame's targets and passes (depth prepass with motion
// vectors when a temporal pass needs them, the colour passes of scene_color_passes.h with their
// optional multisampled twins, then a straight capture copy or the post stack into "target")
// and runs them. Optional features add their resources and passes only when they run this frame.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/frame_renderer/frame_renderer.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/render_graph.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/vector_layer.h"
#include "framework/render/camera/frame_camera.h"
#include "framework/render/error.h"
#include "framework/render/scene/frame.h"

namespace vesk_render {

struct FrameEncodeContext {
  camera::FrameCamera camera;  // its post settings included
  float aspect = 1.0f;
  float probe_grid_weight = 0.0f;
  bool ibl_filled = false;
  const scene::FrameDrawList& list;
  std::uint32_t render_width = 1;
  std::uint32_t render_height = 1;
  std::uint32_t target_width = 1;
  std::uint32_t target_height = 1;
  bool capture = false;
  // Drawn over the post stack's output, in this order; a capture draws neither. The layer and the
  // overlay's texture outlive the call.
  const VectorLayer* vector_layer = nullptr;
  vesk_gpu::TextureViewHandle ui_overlay = {};
  bool ui_overlay_premultiplied = true;
};

// The views a scene colour pass draws into: single-sampled colour and depth, and with
// multisampling the multisampled pair (the colour then resolves into `color`).
struct SceneAttachmentViews {
  vesk_gpu::TextureViewHandle color;
  vesk_gpu::TextureViewHandle depth;
  vesk_gpu::TextureViewHandle msaa_color = {};  // empty without multisampling
  vesk_gpu::TextureViewHandle msaa_depth = {};
};

// A scene render pass whose colour is cleared to `clear` or loaded. With multisampling the
// multisampled depth is cleared to 1 with a cleared colour and loaded otherwise; `keep_msaa`
// stores the multisampled colour and depth for a later pass. Without it the depth is loaded and
// stored (the prepass wrote it).
vesk_gpu::RenderPass begin_scene_pass(vesk_gpu::CommandEncoder& encoder, std::string_view label,
                                      const SceneAttachmentViews& views, std::optional<vesk_gpu::ClearColor> clear,
                                      bool keep_msaa);

// The preparation and the graph, not yet run: tests read its passes and resources.
struct FrameGraphPlan {
  RenderGraph graph;
  GraphHandle scene_color;
  GraphHandle scene_depth;
  std::optional<GraphHandle> msaa_color;
  // What the output passes wrote last ("target" after the post stack or the capture).
  GraphHandle final_color;
  // "opaque", "scene-color-copy" and "transparent" instead of "forward".
  bool split = false;
};

std::expected<FrameGraphPlan, RenderError> frame_encode_graph(FrameRenderer& frame, const GpuContext& gpu,
                                                              const FrameEncodeContext& context,
                                                              const vesk_gpu::TextureViewHandle& target);

// frame_encode_graph run into `encoder` with `pool`'s transient textures, timed by the frame's
// pass timer when it has one; the execution's statistics are kept in `frame` as well. A graph
// error is "render backend: " with the graph's text; the preparation's buffer writes stay.
std::expected<RenderGraphStats, RenderError> frame_encode(FrameRenderer& frame, const GpuContext& gpu,
                                                          vesk_gpu::CommandEncoder& encoder,
                                                          const FrameEncodeContext& context,
                                                          const vesk_gpu::TextureViewHandle& target,
                                                          TransientPool& pool);

// The execution half of frame_encode: `graph` compiled and run, timed and its statistics kept.
std::expected<RenderGraphStats, RenderError> frame_graph_execute(FrameRenderer& frame, const GpuContext& gpu,
                                                                 vesk_gpu::CommandEncoder& encoder, RenderGraph graph,
                                                                 TransientPool& pool);

}  // namespace vesk_render
