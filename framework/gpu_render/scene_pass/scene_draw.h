#pragma once
// The scene's list recorders, written against the draw interface so they draw into a render pass
// or a render bundle alike. Every list draw follows one recipe: find the mesh's morph record and
// colour stream, look up where the mesh lies (a removed mesh is skipped), find its pipeline (with
// the colour stream, else without it; none: skipped), then set the pipeline, group 1 and the
// index format only when they change within the list, and draw the instance rows.
//
// The recorders read the scene pass through `SceneDrawSources`, a borrowed record, so that a test
// can hand in a mesh store, pipelines and groups of its own.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/joint_palette/group1_sets.h"
#include "framework/gpu_render/mesh_store/mesh_store.h"
#include "framework/gpu_render/render_bundle/draw_sink.h"
#include "framework/gpu_render/scene_draws/batching.h"
#include "framework/gpu_render/scene_draws/prepared_draw.h"
#include "framework/gpu_render/scene_pass/scene_draw_instances.h"
#include "framework/gpu_render/scene_pass/scene_pipelines.h"

namespace vesk_render {

struct ScenePass;
struct GpuCullingObjects;
struct OcclusionCullState;

// The mesh flags of a pipeline key.
namespace mesh_flag {
inline constexpr std::uint32_t skinned = 0x1;
inline constexpr std::uint32_t morph = 0x100;
inline constexpr std::uint32_t vertex_color = 0x10000;
}  // namespace mesh_flag

// The pipeline lookups of the recipe. Each takes the full mesh flags; `with_colour_fallback`
// asks again without the colour stream when the first lookup finds nothing.
std::optional<vesk_gpu::RenderPipelineHandle> find_lit_pipeline(const ScenePipelines& pipelines,
                                                                std::uint32_t flags, std::uint32_t features,
                                                                DrawClass draw_class);
// Keyed by the skinned and morph flags only.
std::optional<vesk_gpu::RenderPipelineHandle> find_outline_pipeline(const ScenePipelines& pipelines,
                                                                    std::uint32_t flags);
// The depth-only pipeline, or with `motion` the motion-vector one (none when it was not built).
std::optional<vesk_gpu::RenderPipelineHandle> find_prepass_pipeline(const ScenePipelines& pipelines,
                                                                    std::uint32_t flags, std::uint32_t features,
                                                                    bool motion);
std::optional<vesk_gpu::RenderPipelineHandle> find_layer_id_pipeline(const ScenePipelines& pipelines,
                                                                     std::uint32_t flags, std::uint32_t features);
template <class Find>
std::optional<vesk_gpu::RenderPipelineHandle> with_colour_fallback(std::uint32_t flags, Find&& find) {
  if (auto found = find(flags)) return found;
  if ((flags & mesh_flag::vertex_color) == 0) return std::nullopt;
  return find(flags & ~mesh_flag::vertex_color);
}

// What the recorders read of the scene pass for one recording.
struct SceneDrawSources {
  MeshStore& meshes;
  const ScenePipelines& pipelines;
  const Group1Sets& group1;
  const MorphRecords& morph_records;
  InstanceRows static_rows;
  InstanceRows skinned_rows;
  // 64 bytes per static row, in the static rows' order.
  InstanceRows previous_rows;
  // Group 0 (null before the presenter installed the albedo arrays) and group 3.
  const vesk_gpu::BindGroupHandle* albedo = nullptr;
  const vesk_gpu::BindGroupHandle* environment = nullptr;
  std::uint32_t view_stride = 0;
  // The main view's lists and each camera layer's.
  const ViewDrawRanges* main = nullptr;
  std::span<const ViewDrawRanges> layers;
  // GPU culling is active this frame (its batches are drawn before the CPU lists).
  bool gpu_culling = false;
  // The culling objects and this frame's culling (null without culling objects).
  const GpuCullingObjects* culling = nullptr;
  const OcclusionCullState* culled = nullptr;
};

// The sources of the scene pass as the draw preparation left it.
SceneDrawSources scene_draw_sources(ScenePass& pass);

// The scene pass's forms of the two shared steps.
void bind_view_groups(const SceneDrawSources& sources, DrawSink& sink, const vesk_gpu::BindGroupHandle& lights,
                      std::uint32_t view_offset);
void draw_mesh_instances(const SceneDrawSources& sources, DrawSink& sink, const MeshLocation& location,
                         std::uint32_t first_row, std::uint32_t row_count, bool skinned);
void bind_view_groups(ScenePass& pass, DrawSink& sink, const vesk_gpu::BindGroupHandle& lights,
                      std::uint32_t view_offset);
void draw_mesh_instances(ScenePass& pass, DrawSink& sink, const MeshLocation& location, std::uint32_t first_row,
                         std::uint32_t row_count, bool skinned);

// Each transmissive or translucent draw of a view in list order, every draw binding its own
// vertex buffers, pipeline and group 1.
void draw_class_list(const SceneDrawSources& sources, DrawSink& sink, std::span<const SortedDrawRange> entries,
                     DrawClass draw_class);
// Layer `index` (from 0, view slot index + 1): its opaque static and skinned lists, then its
// static and skinned outline lists. An index past the layers draws nothing.
void draw_layer_lists(const SceneDrawSources& sources, DrawSink& sink, std::uint32_t index,
                      const vesk_gpu::BindGroupHandle& lights);
void draw_layer_transmissive(const SceneDrawSources& sources, DrawSink& sink, std::uint32_t index,
                             const vesk_gpu::BindGroupHandle& lights);
// Layer `index`'s depth list (its opaque static, then skinned entries) through the prepass
// pipelines of `outputs` (depth only; with motion vectors, each static draw binding its previous
// models at slot 2; or with motion vectors and the layer id), group 0 at the layer's view slot.
// An index past the layers draws nothing.
void draw_layer_depth(const SceneDrawSources& sources, DrawSink& sink, std::uint32_t index,
                      PrepassOutputs outputs = PrepassOutputs::depth_only);
void draw_layer_translucent(const SceneDrawSources& sources, DrawSink& sink, std::uint32_t index,
                            const vesk_gpu::BindGroupHandle& lights);
// The main view's translucent list, then its GPU-sorted translucent set.
void draw_view_lists(const SceneDrawSources& sources, DrawSink& sink, const vesk_gpu::BindGroupHandle& lights);
// The main view's static, then skinned outline lists (the outline-normal stream at slot 2); both
// empty: nothing, not even the view groups.
void draw_view_outlines(const SceneDrawSources& sources, DrawSink& sink, const vesk_gpu::BindGroupHandle& lights);

// The GPU-culled draws, recorded by the culling path with the same recipe. Without it (no
// culling objects) there is nothing on the GPU to draw, and these record nothing.
// `set` 1 is the transmissive, 2 the translucent sorted set. They live in gpu_culling/culled_draws.
void draw_sorted_set(const SceneDrawSources& sources, DrawSink& sink, std::uint32_t set, DrawClass draw_class);
void draw_culled_opaque(const SceneDrawSources& sources, DrawSink& sink, std::uint32_t phase);
void draw_culled_outlines(const SceneDrawSources& sources, DrawSink& sink);
void draw_culled_prepass(const SceneDrawSources& sources, DrawSink& sink, std::uint32_t phase, bool motion);

// The opaque stream of the main view (bundle key "opaque").
struct OpaqueRecording {
  const SceneDrawSources& sources;
  const vesk_gpu::BindGroupHandle& lights;
};
void record_opaque_draws(const OpaqueRecording& recording, DrawSink& sink);

// The depth-prepass stream (bundle keys "prepass", "prepass-late", "prepass-motion",
// "prepass-motion-late"): phase 0 early, else late; `motion` writes motion vectors.
struct PrepassRecording {
  const SceneDrawSources& sources;
  std::uint32_t phase = 0;
  bool motion = false;
};
void record_prepass_draws(const PrepassRecording& recording, DrawSink& sink);

}  // namespace vesk_render
