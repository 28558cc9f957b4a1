#pragma once
// Screen-space ambient occlusion and indirect diffuse in a scene frame's graph. Before the graph
// is built the frame completes the post stack's visibility uniform (the search, thickness, step
// and slice members that depend on the occlusion preset and on an indirect light source) and
// uploads it; after the depth prepass, "visibility-raw" and the pass "visibility", then
// "visibility" and the pass "visibility-denoise", join the graph; the colour passes that draw
// opaque geometry bind the result in the lights group (occlusion in alpha at binding 3, indirect
// light in rgb at binding 9 where the pass binds screen-space light at all).
#include <array>
#include <cstdint>
#include <optional>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/frame_renderer/frame_renderer.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/render_graph.h"
#include "framework/math/transform.h"
#include "framework/render/camera/frame_camera.h"

namespace vesk_render {

// What a one-bounce indirect light source supplies (it reprojects last frame's image).
struct VisibilityIndirect {
  vesk_math::Mat4 previous_view_proj;
  std::uint32_t step_budget = 0;
  float search_radius = 0.0f;  // negative is 0
  float intensity = 0.0f;      // negative is 0
};

// Steps per side for the occlusion presets 0, 1, 2; a higher preset takes the last entry's
// steps, while its slices still grow with it (preset + 2).
inline constexpr std::array<std::uint32_t, 3> visibility_preset_steps{4, 6, 10};

// The frame's 48 floats of the `Visibility` uniform from `prepared` (what the post stack wrote:
// inverse projection, params, frame size and index), the occlusion preset (255: none), the
// occlusion radius and an optional indirect source; `view` is this frame's view matrix (for the
// reprojection). None when neither a preset nor an indirect source asks for the passes.
std::optional<std::array<float, 48>> visibility_uniform_complete(const std::array<float, 48>& prepared,
                                                                 std::uint8_t preset, float radius,
                                                                 const std::optional<VisibilityIndirect>& indirect,
                                                                 const vesk_math::Mat4& view);

// Whether the scene pass can light with screen-space indirect light at all: its lights group has
// the binding (only with screen-space effects).
bool scene_pass_allows_indirect_light(const ScenePass& pass);
// The frame's indirect source: the pass keeps a camera record with `reproject_on` and allows
// indirect light. It reprojects through the view-projection stored with the record.
std::optional<VisibilityIndirect> visibility_indirect_source(const ScenePass& pass);

// After `post_stack_prepare` and the draw preparation. With the frame's ambient-visibility mode
// at `ambient_visibility_off` nothing happens; otherwise the mode becomes 1 with an indirect
// source and 0 without, and the completed uniform is written into the stack's "visibility"
// buffer. The frame's written flag says whether it was (false without the visibility pipelines
// or when neither occlusion nor indirect light asks).
void prepare_frame_visibility(FrameRenderer& frame, const GpuContext& gpu, const camera::FrameCamera& camera);

// What the frame graph imports of last frame, from the scene pass's camera record: with
// `reproject_on` and `reproject_history` and a history texture, "scene-history" (history on);
// with `reproject_on` and a pyramid texture, "depth-pyramid". `lighting` is `reproject_lighting`
// of any record: the colour passes read "visibility" only then.
struct ReprojectionImports {
  std::optional<GraphHandle> history;
  std::optional<GraphHandle> pyramid;
  bool lighting = false;
};
ReprojectionImports add_reprojection_imports(RenderGraph& graph, const ScenePass& pass);

// The history the "visibility" pass reads: with history on, `reproject_lighting` and an indirect
// source this frame (ambient-visibility mode 1); none otherwise (the placeholder is bound).
std::optional<GraphHandle> visibility_history_input(const ReprojectionImports& imports, const FrameRenderer& frame);

// When the frame's uniform was written and its mode is not off: "visibility-raw" and
// "visibility" (Rgba16Float, width x height, each at least 1), the pass "visibility" (reads
// `scene_depth` and `history` when given, writes the raw terms) and "visibility-denoise" (reads
// `scene_depth` and the raw terms, writes "visibility"). The written "visibility" version for the
// colour passes to read; none when the passes are not added. The stack outlives the graph.
std::optional<GraphHandle> add_visibility_passes(RenderGraph& graph, FrameRenderer& frame, GraphHandle scene_depth,
                                                 std::optional<GraphHandle> history, std::uint32_t width,
                                                 std::uint32_t height);

// With history on: the pass "scene-history" (reads `scene_color`, writes the history), which
// leaves this frame's image for the next one. The new history version.
std::optional<GraphHandle> add_scene_history_pass(RenderGraph& graph, ScenePass& pass, GraphHandle scene_color,
                                                  std::optional<GraphHandle> history);

// The main view's "scene-lights" group with `visibility` as its occlusion (binding 3) and, where
// the pass binds screen-space indirect light, as that too (binding 9); the pass's defaults
// elsewhere. Through the pass's bind cache.
vesk_gpu::BindGroupHandle scene_lights_group_with_visibility(ScenePass& pass, const vesk_gpu::Device& device,
                                                             const vesk_gpu::TextureViewHandle& visibility);

}  // namespace vesk_render
