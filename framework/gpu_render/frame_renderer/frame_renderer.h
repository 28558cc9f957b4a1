#pragma once
// Everything a scene view encodes a frame with besides its targets: the scene pass, the particle,
// sprite and light-shaft programs with their buffers, the post stack, the UI composite, the
// vector layer pipelines, the debug lines, the two layer composites, the GPU pass timer slot,
// the shared pipeline store, the configuration copy and the frame setting bytes. Built by
// `frame_renderer_construct` (frame_renderer_construct.h), members in the order they are made.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/debug_overlay/debug_lines_pipeline.h"
#include "framework/gpu_render/frame_renderer/after_scene_frame.h"
#include "framework/gpu_render/frame_renderer/frame_renderer_config.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/gpu_pass_timer.h"
#include "framework/gpu_render/light_shaft_pass/light_shaft_pipeline.h"
#include "framework/gpu_render/layer_composite.h"
#include "framework/gpu_render/particle_pass/particle_pipelines.h"
#include "framework/gpu_render/post_stack/scene_post_stack.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/scene_pass/scene_group0.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"
#include "framework/gpu_render/text3d_pass/text3d_state.h"
#include "framework/gpu_render/ui_composite.h"
#include "framework/gpu_render/vector_pipelines.h"

namespace vesk_render {

// The ambient-visibility mode that keeps the screen-space visibility passes out of every frame.
inline constexpr std::uint8_t ambient_visibility_off = 2;

struct FrameRenderer {
  std::unique_ptr<ScenePass> scene_pass;
  ParticlePipelines particles;
  std::optional<LightShafts> light_shafts;  // none with an Rgba16Float HDR format
  AfterSceneFrame after_scene;              // the particle and shaft rows, kept between frames
  Text3dState text3d;                       // world-space text, made on the first frame with glyphs
  std::unique_ptr<ScenePostStack> post_stack;
  std::optional<UiComposite> ui_composite;  // for the output format
  std::optional<VectorPipelines> vector;
  DebugLines debug_lines;
  std::optional<LayerComposite> hdr_layer_composite;     // into the HDR format, no sRGB encoding
  std::optional<LayerComposite> output_layer_composite;  // into the output format
  std::optional<GpuPassTimer> pass_timer;  // none at construction
  std::shared_ptr<PipelineStore> pipeline_store;
  std::map<std::uint64_t, vesk_gpu::BindGroupHandle> cache;  // empty at construction
  std::optional<FrameRendererConfig> configuration;  // what it was built from
  std::array<std::uint8_t, 3> frame_settings{1, 1, 1};  // two switches and a mode value
  // The albedo arrays of a frame renderer without a scene pass (one a test's steps made); with a
  // scene pass they are the pass's.
  std::optional<AlbedoResources> albedo;
  // The screen-space visibility: 1 with an indirect source last frame, 0 without, or off; and
  // whether its uniform was written this frame.
  std::uint8_t ambient_visibility_mode = 0;
  bool visibility_uniform_written = false;
  // What the last scene frame's graph execution reported.
  std::optional<RenderGraphStats> last_graph_stats;
};

// Switches GPU pass timing of `frame` on or off: nothing when it already is; on makes a timer
// with GpuPassTimer::create (none on a device without timestamp queries, so a later switch-on
// tries again), off drops the timer with its query set and buffers.
void set_gpu_pass_timing(const GpuContext& context, FrameRenderer& frame, bool on);

}  // namespace vesk_render
