#pragma once
// The scene-viewport composite: a scene renderer's target copied into the frame inside exactly a
// view rectangle, opaque. The pass object (pipeline, bind-group layout, sampler), its program
// "scene-viewport", the bind group of one prepared scene view, and the graph pass
// "scene-viewports" that draws every viewport into a target the caller loads or clears. Plain UI
// frames without scene views use the pass only to clear the target.
//
// ENCODE_SRGB is for targets that store raw bytes (no sRGB format): the shader encodes the
// linear scene colour itself. Into an sRGB format the target's own encoding applies.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/pipeline_sequence.h"
#include "framework/gpu_render/pixel_rect.h"
#include "framework/gpu_render/render_graph.h"
#include "framework/render/error.h"

namespace vesk_render {

inline constexpr std::string_view scene_viewport_label = "scene-viewport";

struct SceneViewportPass {
  vesk_gpu::RenderPipelineHandle pipeline;  // all three labelled "scene-viewport"
  vesk_gpu::BindGroupLayoutHandle layout;   // scene, scene_samp
  vesk_gpu::SamplerHandle sampler;
};

// The program "scene-viewport", before preprocessing.
std::string_view scene_viewport_wgsl();

// The cache request: "ENCODE_SRGB" when `encode_srgb`, else no define; no blending.
RenderPipelineRequest scene_viewport_request(vesk_gpu::TextureFormat format, bool encode_srgb,
                                             vesk_gpu::PipelineLayoutHandle layout);

// The build as a poll-and-wake future. Its failures: the cache's unavailable case as "render
// unavailable: {}", a validation failure as the GPU validation fault with its message, out of
// memory as the GPU out-of-memory fault. The caller keeps the device alive until it completes.
class SceneViewportPassBuild {
 public:
  SceneViewportPassBuild(const vesk_gpu::Device& device, std::shared_ptr<PipelineCache> cache,
                         vesk_gpu::TextureFormat format, bool encode_srgb);
  std::optional<std::expected<SceneViewportPass, RenderError>> poll(const vesk::Waker& waker);

 private:
  const vesk_gpu::Device* device_;
  vesk_gpu::BindGroupLayoutHandle layout_;
  PipelineSequenceBuild pipeline_;
};

SceneViewportPassBuild scene_viewport_pass_new(const vesk_gpu::Device& device, std::shared_ptr<PipelineCache> cache,
                                               vesk_gpu::TextureFormat format, bool encode_srgb);

// The scene views prepared for this frame, by name (bytes compared exactly). The per-frame
// prepare owns them; the bind group needs only each view's resolved colour target.
class PreparedSceneViews {
 public:
  virtual ~PreparedSceneViews() = default;
  // The resolved colour view of the scene view `name`, or null when none was prepared.
  virtual const vesk_gpu::TextureViewHandle* resolved_color_view(std::string_view name) const = 0;
};

// One viewport to draw: its bind group and its rectangle, already inside the target.
struct SceneViewportDraw {
  vesk_gpu::BindGroupHandle bind_group;
  PixelRect rect;
};

// The view `name` bound for the composite, with `rect` clipped to the width × height output;
// nothing when no such view was prepared or the clipped rectangle is empty.
std::optional<SceneViewportDraw> scene_viewport_bind_group(const vesk_gpu::Device& device,
                                                           const SceneViewportPass& composite,
                                                           const PreparedSceneViews& views, std::string_view name,
                                                           PixelRect rect, std::uint32_t width,
                                                           std::uint32_t height);

// How the pass treats its colour target: cleared to `clear` (already converted for the target,
// clear_color.h) or, without one, loaded; then stored or discarded.
struct SceneViewportsTargetOps {
  std::optional<vesk_gpu::ClearColor> clear;
  bool store = true;
};

// What the pass body keeps: the pipeline, one viewport record per scene view in draw order, the
// target it writes and how it loads and stores it.
struct SceneViewportsPassState {
  vesk_gpu::RenderPipelineHandle pipeline;
  std::vector<SceneViewportDraw> viewports;
  GraphHandle target;
  SceneViewportsTargetOps target_ops;
};

// Adds the pass "scene-viewports" and returns its index: one render pass over the target with the
// state's operations, each viewport drawn with the pass viewport set to exactly its rectangle.
// The caller declares the pass's write of the target (RenderGraph::write) and continues with the
// handle that returns. An empty list still loads (or clears) and stores the target.
std::uint32_t add_scene_viewports_pass(RenderGraph& graph, SceneViewportsPassState state);

}  // namespace vesk_render
