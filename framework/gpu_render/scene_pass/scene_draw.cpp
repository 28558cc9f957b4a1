/*
 * Records the scene's mesh draws into a draw sink. scene_draw_sources gathers what recording needs
 * from the scene pass; a recorder then binds the view's groups and walks its draw lists, and each
 * range ends in draw_entry, which finds the mesh and pipeline, sets what has changed and issues
 * the instances. A recipe says which pipeline family a list uses, and a list state remembers what
 * that list has already bound. Pipelines are only looked up here, so they must have been built
 * beforehand; a draw whose mesh or pipeline is not found is skipped. The sources point into the
 * pass and must not outlive it.
 */
#include "framework/gpu_render/scene_pass/scene_draw.h"

#include <string>
#include <string_view>

#include "framework/base/fatal.h"
#include "framework/gpu_render/morph_gpu/morph_packing.h"
#include "framework/gpu_render/scene_pass/arena_binding.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"

namespace vesk_render {
namespace scene_draw_detail {

// The first two families bind the lit group 1, the three prepass ones bind the prepass group 1.
enum class Family : std::uint8_t { lit, outline, prepass_depth, prepass_motion, prepass_layer_id };

// What one list has bound so far; a fresh state binds everything again.
struct ListState {
  // Needed because zero is a valid key: a plain static mesh with no features has flags 0 and
  // features 0, and would otherwise match the initial values and be drawn without a pipeline.
  bool has_key = false;
  std::uint32_t flags = 0;
  std::uint32_t features = 0;
  // Only compared as an address, never read through, so it does not keep the group alive.
  const void* group1 = nullptr;
  std::uint8_t index_format = arena_index_format::none;
};

struct Recipe {
  Family family = Family::lit;
  // Read only for the lit family; the other lookups ignore it.
  DrawClass draw_class = DrawClass::opaque;
  // Short lists set pipeline and group 1 for every draw.
  bool cache = true;
};

// An empty result means that the pipeline table has no such entry, which draw_entry treats as a
// reason to fall back or skip.
std::optional<vesk_gpu::RenderPipelineHandle> find_for(const ScenePipelines& pipelines, const Recipe& recipe,
                                                       std::uint32_t flags, std::uint32_t features) {
  switch (recipe.family) {
    case Family::lit: return find_lit_pipeline(pipelines, flags, features, recipe.draw_class);
    case Family::outline: return find_outline_pipeline(pipelines, flags);
    case Family::prepass_depth: return find_prepass_pipeline(pipelines, flags, features, false);
    case Family::prepass_motion: return find_prepass_pipeline(pipelines, flags, features, true);
    case Family::prepass_layer_id: return find_layer_id_pipeline(pipelines, flags, features);
  }
  return std::nullopt;
}

// One draw of the recipe; false when it was skipped (mesh or pipeline missing).
bool draw_entry(const SceneDrawSources& sources, DrawSink& sink, const Recipe& recipe, ListState& state,
                bool skinned, std::uint32_t mesh, std::uint32_t features, std::uint32_t first, std::uint32_t count) {
  const auto morph = sources.morph_records.find(mesh);
  const bool morphed = morph != sources.morph_records.end();
  const bool colored = sources.meshes.has_vertex_colors(mesh);
  // Static and skinned geometry are looked up separately, so the flag has to agree with the vertex
  // buffers the caller bound. A miss returns before the sink or the state is touched, so the next
  // draw in the list is unaffected.
  const std::optional<MeshLocation> location = sources.meshes.lookup(mesh, skinned);
  if (!location) return false;
  std::uint32_t flags = (skinned ? mesh_flag::skinned : 0u) | (morphed ? mesh_flag::morph : 0u) |
                        (colored ? mesh_flag::vertex_color : 0u);
  std::optional<vesk_gpu::RenderPipelineHandle> pipeline =
      find_for(sources.pipelines, recipe, flags, features);
  // A mesh with vertex colours may still be drawn by the pipeline without them. The flag is
  // cleared in flags itself, so the state below records the pipeline really used, and a following
  // uncoloured mesh with the same features does not set it again.
  if (!pipeline && (flags & mesh_flag::vertex_color) != 0) {
    flags &= ~mesh_flag::vertex_color;
    pipeline = find_for(sources.pipelines, recipe, flags, features);
  }
  if (!pipeline) return false;
  // Flags and features are enough as a key, because the family and draw class are fixed for the
  // whole list.
  if (!recipe.cache || !state.has_key || state.flags != flags || state.features != features) {
    sink.set_pipeline(*pipeline);
    state.has_key = true;
    state.flags = flags;
    state.features = features;
  }
  // Morphing takes precedence over skinning, since a morphed mesh has groups of its own. Two
  // morphed meshes can thus share a pipeline and still need different groups, which is why group 1
  // is tracked apart from the pipeline key.
  const SceneGroup1& set =
      morphed ? morph->second.groups : (skinned ? sources.group1.skinned_meshes : sources.group1.static_meshes);
  const bool prepass = recipe.family != Family::lit && recipe.family != Family::outline;
  const vesk_gpu::BindGroupHandle& group1 = prepass ? set.prepass : set.lit;
  if (!recipe.cache || state.group1 != group1.get()) {
    sink.set_bind_group(1, group1, {});
    state.group1 = group1.get();
  }
  // Meshes in one list may mix 16-bit and 32-bit indices, so the format in use is carried along in
  // the state.
  bind_arena_index_buffer(sources.meshes, sink, location->index_u32 ? arena_index_format::u32 : arena_index_format::u16,
                          state.index_format);
  draw_mesh_instances(sources, sink, *location, first, count, skinned);
  return true;
}

void draw_mesh_list(const SceneDrawSources& sources, DrawSink& sink, const Recipe& recipe,
                    std::span<const DrawRange> list, bool skinned) {
  if (list.empty()) return;
  // Bound once for the whole list, which is why static and skinned draws come in separate lists.
  bind_arena_vertex_buffers(sources.meshes, sink, skinned);
  ListState state;
  for (const DrawRange& entry : list) {
    draw_entry(sources, sink, recipe, state, skinned, entry.mesh, entry.features, entry.first, entry.count);
  }
}

void draw_outline_list(const SceneDrawSources& sources, DrawSink& sink, std::span<const DrawRange> list,
                       bool skinned) {
  if (list.empty()) return;
  MeshArenaGroup& group = skinned ? sources.meshes.skinned_group() : sources.meshes.static_group();
  // Slot 2 carries the outline normals here, while motion-vector draws of static meshes use the
  // same slot for previous models. Each path has to set it for itself and not rely on what an
  // earlier list left.
  sink.set_vertex_buffer(2, group.outline_normals.buffer(), 0, vesk_gpu::c::WGPU_WHOLE_SIZE);
  bind_arena_vertex_buffers(sources.meshes, sink, skinned);
  ListState state;
  const Recipe recipe{.family = Family::outline};
  for (const DrawRange& entry : list) {
    draw_entry(sources, sink, recipe, state, skinned, entry.mesh, entry.features, entry.first, entry.count);
  }
}

// Static draws writing motion vectors: each binds the previous models of its own rows at slot 2,
// so the rows' last-frame placement reaches the shader beside this frame's.
void draw_motion_statics(const SceneDrawSources& sources, DrawSink& sink, const Recipe& recipe,
                         std::span<const DrawRange> statics, std::string_view caller) {
  for (const DrawRange& entry : statics) {
    // Widened before multiplying, so a large row index cannot wrap in 32 bits and slip past the
    // bounds check. Rows [10, 14) start at ten strides and span four.
    const std::uint64_t offset = std::uint64_t{entry.first} * static_instance_stride;
    const std::uint64_t size = std::uint64_t{entry.count} * static_instance_stride;
    // Runs before the mesh lookup, so a bad range stops the program even if its mesh is missing.
    // It also guards the buffer dereference below; a range with no rows reads nothing and may come
    // with no buffer.
    if (entry.count != 0 &&
        (sources.previous_rows.buffer == nullptr || offset + size > sources.previous_rows.size)) {
      vesk::fatal(std::string(caller) + ": previous-model rows [" + std::to_string(entry.first) + ", " +
                  std::to_string(std::uint64_t{entry.first} + entry.count) + ") lie beyond the " +
                  std::to_string(sources.previous_rows.size) + "-byte buffer");
    }
    if (!sources.meshes.lookup(entry.mesh, false)) continue;
    // The binding starts at the entry's own first row, so what the shader sees as row 0 in slot 2
    // is that row and not the start of the buffer.
    if (entry.count != 0) sink.set_vertex_buffer(2, *sources.previous_rows.buffer, offset, size);
    bind_arena_vertex_buffers(sources.meshes, sink, false);
    // A fresh state for each entry means that pipeline, group 1 and index buffer are set again for
    // every static motion draw.
    ListState state;
    draw_entry(sources, sink, recipe, state, false, entry.mesh, entry.features, entry.first, entry.count);
  }
}

const vesk_gpu::BindGroupHandle& albedo_or_stop(const SceneDrawSources& sources) {
  // Covers both a pointer that was never set and a handle that is empty; group 0 is needed before
  // any draw.
  if (sources.albedo == nullptr || !*sources.albedo) vesk::fatal("ScenePass::bind_albedo runs at presenter creation");
  return *sources.albedo;
}

void bind_group0(const SceneDrawSources& sources, DrawSink& sink) {
  // The dynamic offset selects the main view's uniforms; layers use the same group with an offset
  // of their own.
  const std::uint32_t offsets[] = {main_view_offset};
  sink.set_bind_group(0, albedo_or_stop(sources), offsets);
}

// Relies on both enums giving the same number to the same class. Reordering or inserting a value
// in one without the other would silently select the wrong pipelines.
LitMode lit_mode_of(DrawClass draw_class) { return static_cast<LitMode>(static_cast<std::uint8_t>(draw_class)); }

// The mesh_flag bits must follow the byte layout of MeshKind: skinned in byte 0, morphed in byte
// 1, vertex colours in byte 2.
MeshKind mesh_kind_of(std::uint32_t flags) { return MeshKind::from_bits(flags); }

}  // namespace scene_draw_detail

std::optional<vesk_gpu::RenderPipelineHandle> find_lit_pipeline(const ScenePipelines& pipelines,
                                                                std::uint32_t flags, std::uint32_t features,
                                                                DrawClass draw_class) {
  // The sample count comes from the pipeline set itself, so a caller cannot ask for one that
  // differs from it.
  return pipelines.lit_pipeline(features, scene_draw_detail::mesh_kind_of(flags),
                                scene_draw_detail::lit_mode_of(draw_class), pipelines.sample_count());
}

std::optional<vesk_gpu::RenderPipelineHandle> find_outline_pipeline(const ScenePipelines& pipelines,
                                                                    std::uint32_t flags) {
  // The colour flag is dropped before the lookup, so coloured and uncoloured meshes find the same
  // outline pipeline.
  return pipelines.outline_pipeline(scene_draw_detail::mesh_kind_of(flags & ~mesh_flag::vertex_color));
}

std::optional<vesk_gpu::RenderPipelineHandle> find_prepass_pipeline(const ScenePipelines& pipelines,
                                                                    std::uint32_t flags, std::uint32_t features,
                                                                    bool motion) {
  // The table keeps the colour stream only for alpha-masked depth (depth_kind_of).
  const PrepassVariants* variants = pipelines.prepass_variants(scene_draw_detail::mesh_kind_of(flags), features);
  // No variants at all means that this kind and material were never prepared for the prepass; the
  // caller then skips the draw.
  if (variants == nullptr) return std::nullopt;
  if (!motion) return variants->plain;
  return variants->motion;
}

std::optional<vesk_gpu::RenderPipelineHandle> find_layer_id_pipeline(const ScenePipelines& pipelines,
                                                                     std::uint32_t flags, std::uint32_t features) {
  const PrepassVariants* variants = pipelines.prepass_variants(scene_draw_detail::mesh_kind_of(flags), features);
  if (variants == nullptr) return std::nullopt;
  // Layer ids come only in a variant that also writes motion vectors, so draws using it need the
  // previous-frame inputs too.
  return variants->motion_and_layer;
}

SceneDrawSources scene_draw_sources(ScenePass& pass) {
  // Everything dereferenced below without a check is tested here. The optional parts, such as
  // group 0 and culling, are turned into null pointers instead.
  if (!pass.meshes || !pass.pipelines || !pass.rows || !pass.frame) {
    vesk::fatal("scene draws recorded before the scene pass was built");
  }
  SceneDrawSources sources{.meshes = pass.meshes->store,
                           .pipelines = *pass.pipelines,
                           .group1 = pass.group1,
                           .morph_records = pass.morph_records,
                           .static_rows = {&pass.rows->instance_rows.buffer(), pass.rows->instance_rows.size()},
                           .skinned_rows = {&pass.rows->skinned_rows.buffer(), pass.rows->skinned_rows.size()},
                           .previous_rows = {&pass.rows->prev_rows.buffer(), pass.rows->prev_rows.size()},
                           .layers = {}};
  // The shadowed group wins when both exist. If neither does, the pointer stays null and the
  // recorders that go through albedo_or_stop halt with a message.
  const auto& group0 = pass.group0.shadowed ? pass.group0.shadowed : pass.group0.unshadowed;
  sources.albedo = group0 ? &*group0 : nullptr;
  sources.environment = &pass.ibl_group;
  // WebGPU takes dynamic offsets as 32-bit values, hence the narrowing.
  sources.view_stride = static_cast<std::uint32_t>(pass.frame->uniform_slot);
  sources.main = &pass.frame_lists.main;
  sources.layers = pass.frame_lists.layers;
  sources.gpu_culling = pass.frame_lists.gpu_culling;
  // Without culling both pointers keep their defaults, so culled draws may be recorded only when
  // the pass has it.
  if (pass.culling) {
    sources.culling = &*pass.culling;
    sources.culled = &pass.culling_frame.occlusion;
  }
  return sources;
}

void bind_view_groups(const SceneDrawSources& sources, DrawSink& sink, const vesk_gpu::BindGroupHandle& lights,
                      std::uint32_t view_offset) {
  bind_view_groups(sink, ViewGroups{sources.albedo, &lights, sources.environment}, view_offset);
}

void draw_mesh_instances(const SceneDrawSources& sources, DrawSink& sink, const MeshLocation& location,
                         std::uint32_t first_row, std::uint32_t row_count, bool skinned) {
  draw_mesh_instances(sink, skinned ? sources.skinned_rows : sources.static_rows, location, first_row, row_count,
                      skinned);
}

// Gathers the sources afresh on each call and stops the program if the pass is not built. A caller
// recording many draws does better to gather them once and use the overload that takes them.
void bind_view_groups(ScenePass& pass, DrawSink& sink, const vesk_gpu::BindGroupHandle& lights,
                      std::uint32_t view_offset) {
  bind_view_groups(scene_draw_sources(pass), sink, lights, view_offset);
}

void draw_mesh_instances(ScenePass& pass, DrawSink& sink, const MeshLocation& location, std::uint32_t first_row,
                         std::uint32_t row_count, bool skinned) {
  draw_mesh_instances(scene_draw_sources(pass), sink, location, first_row, row_count, skinned);
}

// The entries are drawn strictly in the given order, which may alternate between static and
// skinned meshes; a nonzero tag marks a skinned one. That is why vertex buffers are bound per
// entry and the state starts fresh each time.
void draw_class_list(const SceneDrawSources& sources, DrawSink& sink, std::span<const SortedDrawRange> entries,
                     DrawClass draw_class) {
  namespace d = scene_draw_detail;
  const d::Recipe recipe{.family = d::Family::lit, .draw_class = draw_class, .cache = false};
  for (const SortedDrawRange& entry : entries) {
    const bool skinned = entry.tag != 0;
    bind_arena_vertex_buffers(sources.meshes, sink, skinned);
    d::ListState state;
    d::draw_entry(sources, sink, recipe, state, skinned, entry.mesh, entry.features, entry.first, entry.count);
  }
}

void draw_layer_lists(const SceneDrawSources& sources, DrawSink& sink, std::uint32_t index,
                      const vesk_gpu::BindGroupHandle& lights) {
  namespace d = scene_draw_detail;
  // A layer without lists this frame records nothing, not even its bind groups; the other layer
  // functions do the same.
  if (index >= sources.layers.size()) return;
  const ViewDrawRanges& lists = sources.layers[index];
  bind_view_groups(sources, sink, lights, layer_view_offset(index, sources.view_stride));
  const d::Recipe opaque{.family = d::Family::lit, .draw_class = DrawClass::opaque};
  d::draw_mesh_list(sources, sink, opaque, lists.opaque_static, false);
  d::draw_mesh_list(sources, sink, opaque, lists.opaque_skinned, true);
  // Outlines follow both opaque lists and reuse the view groups bound above.
  d::draw_outline_list(sources, sink, lists.outline_static, false);
  d::draw_outline_list(sources, sink, lists.outline_skinned, true);
}

void draw_layer_transmissive(const SceneDrawSources& sources, DrawSink& sink, std::uint32_t index,
                             const vesk_gpu::BindGroupHandle& lights) {
  if (index >= sources.layers.size()) return;
  bind_view_groups(sources, sink, lights, layer_view_offset(index, sources.view_stride));
  draw_class_list(sources, sink, sources.layers[index].transmissive, DrawClass::transmissive);
}

void draw_layer_depth(const SceneDrawSources& sources, DrawSink& sink, std::uint32_t index, PrepassOutputs outputs) {
  namespace d = scene_draw_detail;
  if (index >= sources.layers.size()) return;
  const std::uint32_t offsets[] = {layer_view_offset(index, sources.view_stride)};
  // Only group 0 is set for the view, as depth draws take no lights or environment; draw_entry
  // adds group 1.
  sink.set_bind_group(0, d::albedo_or_stop(sources), offsets);
  const ViewDrawRanges& lists = sources.layers[index];
  const d::Family family = outputs == PrepassOutputs::depth_only ? d::Family::prepass_depth
                           : outputs == PrepassOutputs::motion   ? d::Family::prepass_motion
                                                                 : d::Family::prepass_layer_id;
  const d::Recipe recipe{.family = family};
  // Plain depth needs no previous rows and can use the cached list path. The motion and layer-id
  // families both write motion vectors, so their static draws go through the path that binds last
  // frame's models.
  if (family == d::Family::prepass_depth) {
    d::draw_mesh_list(sources, sink, recipe, lists.opaque_static, false);
  } else {
    d::draw_motion_statics(sources, sink, recipe, lists.opaque_static, "draw_layer_depth");
  }
  // Skinned draws need no slot 2 in any family: the prepass group 1 of a skinned, unmorphed mesh
  // already holds the previous palette.
  d::draw_mesh_list(sources, sink, recipe, lists.opaque_skinned, true);
}

void draw_layer_translucent(const SceneDrawSources& sources, DrawSink& sink, std::uint32_t index,
                            const vesk_gpu::BindGroupHandle& lights) {
  if (index >= sources.layers.size()) return;
  bind_view_groups(sources, sink, lights, layer_view_offset(index, sources.view_stride));
  draw_class_list(sources, sink, sources.layers[index].translucent, DrawClass::translucent);
}

void draw_view_lists(const SceneDrawSources& sources, DrawSink& sink, const vesk_gpu::BindGroupHandle& lights) {
  // Bound even when there are no main lists, because the sorted set drawn last relies on these
  // groups as well.
  bind_view_groups(sources, sink, lights, main_view_offset);
  if (sources.main != nullptr) draw_class_list(sources, sink, sources.main->translucent, DrawClass::translucent);
  draw_sorted_set(sources, sink, 2, DrawClass::translucent);
}

void draw_view_outlines(const SceneDrawSources& sources, DrawSink& sink, const vesk_gpu::BindGroupHandle& lights) {
  namespace d = scene_draw_detail;
  if (sources.gpu_culling) {
    bind_view_groups(sources, sink, lights, main_view_offset);
    draw_culled_outlines(sources, sink);
  }
  if (sources.main == nullptr) return;
  // Returns before binding, so a view without outlined meshes adds no commands here.
  if (sources.main->outline_static.empty() && sources.main->outline_skinned.empty()) return;
  // Bound again so that the listed outlines depend neither on whether the culled part ran nor on
  // what it left bound.
  bind_view_groups(sources, sink, lights, main_view_offset);
  d::draw_outline_list(sources, sink, sources.main->outline_static, false);
  d::draw_outline_list(sources, sink, sources.main->outline_skinned, true);
}

void record_opaque_draws(const OpaqueRecording& recording, DrawSink& sink) {
  namespace d = scene_draw_detail;
  const SceneDrawSources& sources = recording.sources;
  bind_view_groups(sources, sink, recording.lights, main_view_offset);
  // Both culling phases are drawn in this one call, whereas the prepass is recorded once per
  // phase. The listed draws below rely on the view groups bound at the top still being in force.
  if (sources.gpu_culling) {
    draw_culled_opaque(sources, sink, 0);
    draw_culled_opaque(sources, sink, 1);
  }
  if (sources.main == nullptr) return;
  const d::Recipe opaque{.family = d::Family::lit, .draw_class = DrawClass::opaque};
  d::draw_mesh_list(sources, sink, opaque, sources.main->opaque_static, false);
  d::draw_mesh_list(sources, sink, opaque, sources.main->opaque_skinned, true);
}

void record_prepass_draws(const PrepassRecording& recording, DrawSink& sink) {
  namespace d = scene_draw_detail;
  const SceneDrawSources& sources = recording.sources;
  d::bind_group0(sources, sink);
  if (sources.gpu_culling) draw_culled_prepass(sources, sink, recording.phase, recording.motion);
  // The listed draws belong to phase 0 alone; repeating them in a later phase would write the same
  // depth twice.
  if (recording.phase != 0) return;
  // Restores the main view's group 0 after the culled draws, so the lists do not depend on what
  // those left bound.
  d::bind_group0(sources, sink);
  if (sources.main == nullptr) return;
  const std::vector<DrawRange>& statics = sources.main->opaque_static;
  if (recording.motion) {
    d::draw_motion_statics(sources, sink, d::Recipe{.family = d::Family::prepass_motion}, statics,
                           "record_prepass_draws");
  } else {
    d::draw_mesh_list(sources, sink, d::Recipe{.family = d::Family::prepass_depth}, statics, false);
  }
  // Skinned meshes take the ordinary list path with or without motion; only the family, and with
  // it the pipeline variant, changes.
  d::draw_mesh_list(sources, sink,
                    d::Recipe{.family = recording.motion ? d::Family::prepass_motion : d::Family::prepass_depth},
                    sources.main->opaque_skinned, true);
}

}  // namespace vesk_render
