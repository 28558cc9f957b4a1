/*
 * Decides for each frame whether screen-space occlusion and indirect light are computed, and adds
 * the graph passes that do it. `prepare_frame_visibility` has to run first: it derives the
 * indirect source from the camera record, settles the mode, completes the uniform and sets the
 * written flag. The functions that build the graph rely on that mode and flag. The imported
 * history goes through `visibility_history_input` into the march, and `add_scene_history_pass`
 * writes the same resource for the next frame.
 */
#include "framework/gpu_render/frame_renderer/visibility_graph_passes.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <utility>

#include "framework/gpu_render/frame_renderer/scene_color_passes.h"
#include "framework/gpu_render/scene_pass/cluster_assign.h"
#include "framework/gpu_render/scene_pass/scene_bind_groups.h"
#include "framework/gpu_render/screen_space/visibility_passes.h"

namespace vesk_render {
namespace visibility_graph_passes_file {

// Uniform offsets (floats) of the `Visibility` members this file fills.
constexpr std::size_t kReproject = 16, kGi = 36, kSteps = 43, kCounts = 44;

// A texture may not have a zero side, so 0 x 720 becomes 1 x 720. The two usages let one pass
// render into the target and a later one sample it.
GraphHandle visibility_target(RenderGraph& graph, std::string name, std::uint32_t width, std::uint32_t height) {
  namespace c = vesk_gpu::c;
  return graph.add_resource(
      std::move(name), TransientResource{GraphTextureDesc{
                           .width = std::max(width, 1u),
                           .height = std::max(height, 1u),
                           .mip_level_count = 1,
                           .sample_count = 1,
                           .format = vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba16_float},
                           .usage = c::texture_usage::RenderAttachment | c::texture_usage::TextureBinding}});
}

}  // namespace visibility_graph_passes_file

// Works on a copy of `prepared`. Floats 36 to 39 and 43 to 47 are overwritten whenever a value is
// returned, floats 16 to 31 only with an indirect source; the rest pass through unchanged.
std::optional<std::array<float, 48>> visibility_uniform_complete(const std::array<float, 48>& prepared,
                                                                 std::uint8_t preset, float radius,
                                                                 const std::optional<VisibilityIndirect>& indirect,
                                                                 const vesk_math::Mat4& view) {
  namespace d = visibility_graph_passes_file;
  const bool has_preset = preset != camera::kAmbientOcclusionOff;
  if (!has_preset && !indirect) return std::nullopt;
  // NaN needs its own test: `std::max(NaN, 0.001f)` compares false and would return the NaN.
  const float r = std::isnan(radius) ? 0.001f : std::max(radius, 0.001f);
  const std::uint32_t p = preset;
  // The clamp keeps the index in range for large presets too: 5 reads entry 2, which is 10 steps.
  // With no preset the value looked up here is not used.
  const std::uint32_t preset_steps = visibility_preset_steps[std::min<std::size_t>(p, visibility_preset_steps.size() - 1)];

  std::uint32_t steps = 0;
  std::uint32_t slices = 0;
  float search = 0.0f;
  float intensity = 0.0f;
  if (indirect) {
    const std::uint32_t e = indirect->step_budget;
    // Half the step budget rounded up, kept within 1 to 8: a budget of 5 gives 5 - 2 = 3, 40 gives
    // 8, and 0 gives 1.
    const std::uint32_t half = e == 0 ? 1u : std::min(e - e / 2, 8u);
    // A NaN search radius falls back to the occlusion radius below.
    search = std::isnan(indirect->search_radius) ? std::nanf("") : std::max(indirect->search_radius, 0.0f);
    intensity = std::isnan(indirect->intensity) ? 0.0f : std::max(indirect->intensity, 0.0f);
    // Indirect light needs at least 8 steps: preset 0 rises from 4 to 8, while preset 2 keeps its
    // 10.
    steps = has_preset ? std::max(preset_steps, 8u) : 8u;
    // The larger demand wins: preset 1 with a budget of 12 gives max(3, 6) = 6 slices.
    slices = has_preset ? std::max(p + 2, half) : half;
  } else {
    steps = preset_steps;
    slices = p + 2;
  }

  std::array<float, 48> u = prepared;
  // Zero without a preset, so that the occlusion radius does not widen a search made for indirect
  // light alone.
  const float occlusion = has_preset ? r : 0.0f;
  // One march serves both effects, so it covers the larger radius: occlusion 0.5 and search 2 give
  // 2. Without an indirect source `search` is still 0 and the occlusion radius decides.
  u[d::kGi + 0] = std::isnan(search) ? r : std::max(occlusion, search);
  u[d::kGi + 1] = indirect ? intensity : 0.0f;
  // An eighth of the occlusion radius with a preset (0.8 gives 0.1), otherwise a sixteenth of the
  // search radius (4 gives 0.25). The minimum on the next line keeps it positive when the search
  // radius is 0.
  const float slab = has_preset ? r * 0.125f : (std::isnan(search) ? r : search) * 0.0625f;
  u[d::kGi + 2] = std::max(slab, 0.0001f);
  u[d::kGi + 3] = indirect ? 1.0f : 0.0f;
  if (indirect) {
    // Takes a point from this frame's view space back to world space, then into last frame's clip
    // space.
    const vesk_math::Mat4 reproject =
        vesk_math::mat4_multiply(indirect->previous_view_proj, vesk_math::mat4_inverse(view));
    std::copy(reproject.m.begin(), reproject.m.end(), u.begin() + d::kReproject);
  }
  u[d::kSteps] = static_cast<float>(steps);
  u[d::kCounts + 0] = static_cast<float>(slices);
  u[d::kCounts + 1] = has_preset ? 1.0f : 0.0f;
  u[d::kCounts + 2] = 0.0f;
  u[d::kCounts + 3] = 0.0f;
  return u;
}

bool scene_pass_allows_indirect_light(const ScenePass& pass) {
  return pass.screen_space && pass.screen_space->pyramid;
}

std::optional<VisibilityIndirect> visibility_indirect_source(const ScenePass& pass) {
  // An empty record has no settings, so it is tested before the flags are read.
  const std::optional<ReprojectionState>& record = pass.screen_history.reprojection;
  if (!record || (record->settings.flags & scene::reproject_on) == 0 || !scene_pass_allows_indirect_light(pass))
    return std::nullopt;
  return VisibilityIndirect{.previous_view_proj = record->view_proj,
                            .step_budget = record->settings.step_budget,
                            .search_radius = record->settings.search_radius,
                            .intensity = record->settings.intensity};
}

void prepare_frame_visibility(FrameRenderer& frame, const GpuContext& gpu, const camera::FrameCamera& camera) {
  // Cleared before the early returns, so that last frame's flag cannot make the graph add passes
  // for a uniform not written this frame.
  frame.visibility_uniform_written = false;
  if (frame.ambient_visibility_mode == ambient_visibility_off) return;
  const std::optional<VisibilityIndirect> indirect =
      frame.scene_pass ? visibility_indirect_source(*frame.scene_pass) : std::nullopt;
  // Set before the checks on the post stack, so the mode can be 0 or 1 while nothing was written.
  // `add_visibility_passes` therefore tests the flag as well.
  frame.ambient_visibility_mode = indirect ? 1 : 0;
  if (!frame.post_stack || !frame.post_stack->objects.visibility) return;
  PostStackState& state = frame.post_stack->state;
  const vesk_math::Mat4 view = vesk_math::mat4_look_at(camera.eye, camera.target, camera.up);
  const std::optional<std::array<float, 48>> uniform =
      visibility_uniform_complete(state.visibility_uniform, state.ao_quality, state.ao_radius, indirect, view);
  if (!uniform) return;
  // The stack's copy is kept equal to what the buffer receives.
  state.visibility_uniform = *uniform;
  gpu.device.write_buffer(frame.post_stack->objects.visibility->buffer, 0,
                          std::as_bytes(std::span<const float>(state.visibility_uniform)));
  frame.visibility_uniform_written = true;
}

ReprojectionImports add_reprojection_imports(RenderGraph& graph, const ScenePass& pass) {
  ReprojectionImports imports;
  const std::optional<ReprojectionState>& record = pass.screen_history.reprojection;
  if (!record) return imports;
  const std::uint32_t flags = record->settings.flags;
  // Read before the `reproject_on` test, so `lighting` can be true while nothing is imported.
  imports.lighting = (flags & scene::reproject_lighting) != 0;
  if ((flags & scene::reproject_on) == 0) return imports;
  if ((flags & scene::reproject_history) != 0 && pass.screen_history.history) {
    imports.history = graph.add_resource("scene-history", ImportedResource{});
    graph.bind(imports.history->resource, pass.screen_history.history->view);
  }
  // Does not depend on `reproject_history`: the pyramid is imported even when the history is not.
  if (pass.culling_frame.pyramid) {
    imports.pyramid = graph.add_resource("depth-pyramid", ImportedResource{});
    graph.bind(imports.pyramid->resource, pass.culling_frame.pyramid->all_mips);
  }
  return imports;
}

std::optional<GraphHandle> visibility_history_input(const ReprojectionImports& imports, const FrameRenderer& frame) {
  if (!imports.history || !imports.lighting || frame.ambient_visibility_mode != 1) return std::nullopt;
  return imports.history;
}

std::optional<GraphHandle> add_visibility_passes(RenderGraph& graph, FrameRenderer& frame, GraphHandle scene_depth,
                                                 std::optional<GraphHandle> history, std::uint32_t width,
                                                 std::uint32_t height) {
  namespace d = visibility_graph_passes_file;
  // The uniform is written only with the mode not off.
  if (!frame.visibility_uniform_written || !frame.post_stack || !frame.post_stack->objects.visibility) {
    return std::nullopt;
  }
  ScenePostStack& stack = *frame.post_stack;
  GraphHandle raw = d::visibility_target(graph, "visibility-raw", width, height);
  const std::uint32_t march = graph.add_pass("visibility");
  graph.read(march, scene_depth);
  // Last frame's image lights this one only through an indirect source; else the placeholder.
  if (history) graph.read(march, *history);
  // `write` returns the version the march produces. Reassigning `raw` makes the denoise pass read
  // that one and not the version from before the march.
  raw = graph.write(march, raw);
  graph.set_body(march, visibility_body(stack, scene_depth.resource,
                                        history ? std::optional(history->resource) : std::nullopt, raw.resource));

  GraphHandle output = d::visibility_target(graph, "visibility", width, height);
  const std::uint32_t denoise = graph.add_pass("visibility-denoise");
  graph.read(denoise, scene_depth);
  graph.read(denoise, raw);
  output = graph.write(denoise, output);
  graph.set_body(denoise, visibility_denoise_body(stack, scene_depth.resource, raw.resource, output.resource));
  return output;
}

std::optional<GraphHandle> add_scene_history_pass(RenderGraph& graph, ScenePass& pass, GraphHandle scene_color,
                                                  std::optional<GraphHandle> history) {
  if (!history) return std::nullopt;
  const std::uint32_t copy = graph.add_pass("scene-history");
  graph.read(copy, scene_color);
  // The handle passed in names the version from before this write, which is the one the march
  // reads as last frame's image.
  const GraphHandle written = graph.write(copy, *history);
  // The history has the scene colour format: the colour-mip pipeline copies it as it is.
  graph.set_body(copy, scene_color_single_copy_body(pass, scene_color.resource, written.resource, std::nullopt));
  return written;
}

vesk_gpu::BindGroupHandle scene_lights_group_with_visibility(ScenePass& pass, const vesk_gpu::Device& device,
                                                             const vesk_gpu::TextureViewHandle& visibility) {
  // Starts from the pass's default views and replaces only those that the visibility result
  // provides. `pass.screen_space` and `pass.lights` must be set, as both are dereferenced here.
  SceneLightViews views = scene_pass_light_views(pass, pass.screen_space->inputs.unoccluded);
  views.ambient_occlusion = visibility;
  // Replaced only where a view is already present, so that the group keeps the set of bindings
  // chosen for this pass.
  if (views.screen_space_indirect) views.screen_space_indirect = visibility;
  return scene_lights_bind_group(pass.bind_cache, device, pass.layouts.lights, scene_light_sources(*pass.lights),
                                 views);
}

}  // namespace vesk_render
