/*
 * Adds the frame's lighting work to a render graph and records it when the graph runs. Light
 * assignment, shadows and atmosphere become passes only when the scene pass has the resources and
 * switches for them, and the atmosphere pass reads what the first two wrote. The pass bodies keep
 * a reference to the ScenePass and take its state at the time they run, so it must stay alive and
 * in place until then. A separate function adds the layer id clear, and the shadow draw sources
 * gather the buffers, groups and pipelines for shadow draws.
 */
#include "framework/gpu_render/frame_renderer/lighting_graph_passes.h"

#include <span>
#include <utility>

#include "framework/base/fatal.h"
#include "framework/gpu_render/render_bundle/draw_sink.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/scene_pass/scene_draw_instances.h"
#include "framework/gpu_render/scene_pass/scene_lighting_passes.h"

namespace vesk_render {
namespace lighting_graph_passes_detail {

// The group the froxel slices bind at 0: the frame block with the cascade maps when the pass has
// them (the slices shade with the key light's shadow), else without.
const vesk_gpu::BindGroupHandle* lighting_froxel_group0(const ScenePass& pass) {
  const std::optional<vesk_gpu::BindGroupHandle>& group =
      pass.group0.shadowed ? pass.group0.shadowed : pass.group0.unshadowed;
  // The pointer leads into the pass itself, so it holds only as long as that group is not
  // replaced; null means that neither group exists.
  return group ? &*group : nullptr;
}

void lighting_record_shadows(ScenePass& pass, vesk_gpu::CommandEncoder& encoder) {
  // The draw sources keep pointers to these two containers, so they are declared here to live
  // until the shadow passes are recorded.
  std::unordered_map<std::uint32_t, vesk_gpu::BindGroupHandle> morph_groups;
  std::unordered_set<std::uint32_t> colour_meshes;
  ShadowDrawSources sources = scene_shadow_draw_sources(pass, morph_groups, colour_meshes);
  const ShadowCasterBatches& casters = pass.shadow_casters;
  const ShadowCasters statics{casters.static_batches, casters.static_views};
  const ShadowCasters skinned{casters.skinned_batches, casters.skinned_views};

  ShadowPassTargets targets;
  if (pass.shadows.cascades) targets.cascade_layers = pass.shadows.cascades->layers;
  targets.cascade_flags = pass.cascade_cache.rerender;
  if (pass.shadows.local_atlas) targets.atlas = pass.shadows.local_atlas->view;
  targets.local_enabled = pass.shadows.local_atlas.has_value();
  targets.tile = pass.shadow_views.local.tile;
  targets.locals = pass.shadow_views.local.shadows;
  targets.pass_counter = &pass.shadow_passes;

  // With GPU shadow culling each view first compacts its casters from the shared candidate list;
  // without it the CPU caster lists draw alone.
  ShadowCullStep cull;
  // With no candidates the cull step stays empty and sources.culling is left unset, the same as
  // when GPU culling is off.
  if (pass.frame_lists.gpu_shadow_culling && pass.culling_frame.shadows.candidate_count != 0) {
    const ShadowCullState& state = pass.culling_frame.shadows;
    sources.culling = &state;
    for (const ShadowCullBatch& batch : state.batches) {
      // The culling batches can name meshes that the CPU caster lists lack, so their colours are
      // looked up too. The sources point at this set and therefore see meshes added after they
      // were made.
      if (pass.meshes->store.has_vertex_colors(batch.mesh)) colour_meshes.insert(batch.mesh);
    }
    cull = [&state](vesk_gpu::CommandEncoder& encoder, std::uint32_t view) { dispatch_shadow_cull(state, encoder, view); };
  }
  // Captures the locals above by reference, so it must not be kept beyond this function.
  const ShadowDrawStep draw = [&](vesk_gpu::RenderPass& render_pass, std::uint32_t view) {
    RenderPassSink sink(render_pass);
    draw_shadow_view(sink, sources, statics, skinned, view);
  };
  record_shadow_passes(encoder, targets, cull, draw, pass.cascade_cache.maps_rendered);
}

void lighting_record_atmosphere(ScenePass& pass, vesk_gpu::CommandEncoder& encoder) {
  if (!pass.atmosphere) return;
  const std::uint32_t word = atmosphere_switch_word(pass.sky_state.flags);
  // Nothing is recorded when neither the lookup tables nor the froxels are switched on.
  if ((word & (atmosphere_switch_luts | atmosphere_switch_froxels)) == 0) return;
  record_atmosphere_luts(encoder, word, *pass.atmosphere);
  // The tables are recorded first in either case; the froxel slices follow only if their bit is
  // set and a volume exists.
  if ((word & atmosphere_switch_froxels) == 0 || !pass.froxels) return;
  const FroxelVolume& froxels = *pass.froxels;
  const vesk_gpu::BindGroupHandle* group0 = lighting_froxel_group0(pass);
  const vesk_gpu::BindGroupHandle& lights = pass.lights_group;
  const FroxelSliceTargets targets{.slices = froxels.slice_views,
                                   .volume = froxels.volume,
                                   .previous = froxels.previous,
                                   .previous_width = froxel_width,
                                   .previous_height = froxel_height};
  // The slice number picks the bind group, so froxels.groups needs an entry for each slice that is
  // drawn.
  record_froxel_slices(encoder, targets, [&](vesk_gpu::RenderPass& render_pass, std::uint32_t slice) {
    draw_froxel_slice(render_pass, froxels.pipeline, group0, main_view_offset, froxels.groups[slice], lights);
  });
}

}  // namespace lighting_graph_passes_detail

// Dirty tables count only together with the atmosphere flag: atmosphere and luts_dirty give luts |
// all_luts, while luts_dirty alone gives 0. The froxel bit depends on volume_written alone, so
// add_lighting_passes tests for the atmosphere itself separately.
std::uint32_t atmosphere_switch_word(const SkyFlags& flags) {
  std::uint32_t word = 0;
  if (flags.atmosphere) word |= atmosphere_switch_luts;
  if (flags.atmosphere && flags.luts_dirty) word |= atmosphere_switch_all_luts;
  if (flags.volume_written) word |= atmosphere_switch_froxels;
  return word;
}

// Enabled shadow views are not enough; there must also be a cascade map or a local atlas to draw
// into.
bool lighting_shadows_on(const ScenePass& pass) {
  return (pass.shadows.cascades.has_value() || pass.shadows.local_atlas.has_value()) && pass.shadow_views.enabled;
}

// Each handle in the result is set only if its pass was added, so callers have to test it before
// reading the resource.
LightingGraphHandles add_lighting_passes(RenderGraph& graph, ScenePass& pass) {
  namespace d = lighting_graph_passes_detail;
  LightingGraphHandles out;
  if (pass.lights && pass.lights->clustered() && !pass.clustered_lights_disabled) {
    const GraphHandle records = graph.add_resource("cluster-records", ImportedResource{});
    const std::uint32_t assign = graph.add_pass("light-assign");
    // Hands out the handle returned by write, not the one from add_resource, so that later readers
    // refer to the contents this pass produces.
    out.cluster_records = graph.write(assign, records);
    graph.set_body(assign, [&pass](PassContext& ctx) {
      record_light_assign(ctx.encoder, *pass.lights, pass.clustered_lights_disabled);
    });
  }
  if (lighting_shadows_on(pass)) {
    const GraphHandle maps = graph.add_resource("shadow-cascades", ImportedResource{});
    const std::uint32_t shadows = graph.add_pass("shadows");
    out.shadow_cascades = graph.write(shadows, maps);
    graph.set_body(shadows, [&pass](PassContext& ctx) { d::lighting_record_shadows(pass, ctx.encoder); });
  }
  // Both objects must exist and the froxel bit must be set; a switch word with only the table bits
  // adds no pass here.
  const bool froxels_on =
      pass.atmosphere && pass.froxels &&
      (atmosphere_switch_word(pass.sky_state.flags) & atmosphere_switch_froxels) != 0;
  if (froxels_on) {
    const GraphHandle volume = graph.add_resource("froxel-volume", ImportedResource{});
    const std::uint32_t atmosphere = graph.add_pass("atmosphere");
    // These reads place the atmosphere after the passes that fill the light records and shadow
    // maps. When one of them was not added, there is nothing to wait for.
    if (out.cluster_records) graph.read(atmosphere, *out.cluster_records);
    if (out.shadow_cascades) graph.read(atmosphere, *out.shadow_cascades);
    out.froxel_volume = graph.write(atmosphere, volume);
    graph.set_body(atmosphere, [&pass](PassContext& ctx) { d::lighting_record_atmosphere(pass, ctx.encoder); });
  }
  return out;
}

GraphHandle add_layer_id_clear(RenderGraph& graph, std::uint32_t width, std::uint32_t height) {
  namespace c = vesk_gpu::c;
  // A size of zero is raised to 1, since WebGPU does not accept a texture with an empty side: 0 by
  // 720 becomes 1 by 720.
  const GraphHandle layer_id = graph.add_resource(
      "layer-id", TransientResource{GraphTextureDesc{
                      .width = std::max(width, 1u),
                      .height = std::max(height, 1u),
                      .mip_level_count = 1,
                      .sample_count = 1,
                      .format = vesk_gpu::TextureFormat{vesk_gpu::FormatKind::r8_uint},
                      .usage = c::texture_usage::RenderAttachment | c::texture_usage::TextureBinding}});
  const std::uint32_t clear = graph.add_pass("layer-id-clear");
  const GraphHandle cleared = graph.write(clear, layer_id);
  // Captures only the resource's identity. The texture is transient, so its view is looked up
  // among the bound resources when the pass runs.
  graph.set_body(clear, [resource = layer_id.resource](PassContext& ctx) {
    record_layer_id_clear(ctx.encoder, graph_bound_resource(ctx.resources, resource).view);
  });
  return cleared;
}

// Fills the caller's two containers and returns sources that point at them and into the pass, so
// the containers and the pass must both outlive the result.
ShadowDrawSources scene_shadow_draw_sources(ScenePass& pass,
                                            std::unordered_map<std::uint32_t, vesk_gpu::BindGroupHandle>& morph_groups,
                                            std::unordered_set<std::uint32_t>& colour_meshes) {
  // All four are dereferenced below, so this check has to come first.
  if (!pass.meshes || !pass.pipelines || !pass.rows || !pass.frame) {
    vesk::fatal("scene draws recorded before the scene pass was built");
  }
  MeshStore& meshes = pass.meshes->store;
  const ScenePipelines& pipelines = *pass.pipelines;
  // Emplace keeps an entry that is already in the map, so a caller that passes a filled map keeps
  // its own groups.
  for (const auto& [mesh, record] : pass.morph_records) morph_groups.emplace(mesh, record.groups.shadow);
  const ShadowCasterBatches& casters = pass.shadow_casters;
  // Static and skinned casters share one set, and a mesh that occurs in several batches is held
  // once.
  for (const std::vector<DrawRange>* list : {&casters.static_batches, &casters.skinned_batches}) {
    for (const DrawRange& batch : *list) {
      if (meshes.has_vertex_colors(batch.mesh)) colour_meshes.insert(batch.mesh);
    }
  }

  ShadowDrawSources sources;
  sources.group0 = &pass.scene_group0_bind_group(false);
  sources.shadow_view = &pass.frame->shadow_view_group;
  sources.shadow_view_stride = static_cast<std::uint32_t>(pass.frame->shadow_view_slot);
  // Index 0 is static and 1 is skinned, here and in kind_groups; the two arrays must keep the same
  // order or one kind would be drawn with the other's bind group.
  const std::pair<MeshArenaGroup*, const GrowableBuffer*> kinds[2] = {
      {&meshes.static_group(), &pass.rows->instance_rows}, {&meshes.skinned_group(), &pass.rows->skinned_rows}};
  const vesk_gpu::BindGroupHandle* kind_groups[2] = {&pass.group1.static_meshes.shadow,
                                                     &pass.group1.skinned_meshes.shadow};
  for (std::size_t k = 0; k < 2; ++k) {
    sources.kinds[k] = ShadowMeshKind{.vertices = kinds[k].first->vertices.buffer(),
                                      .colours = kinds[k].first->colors.buffer(),
                                      .rows = {&kinds[k].second->buffer(), kinds[k].second->size()},
                                      .shadow_group1 = *kind_groups[k]};
  }
  sources.indices_u16 = meshes.indices_u16().buffer();
  sources.indices_u32 = meshes.indices_u32().buffer();
  sources.morph_shadow_groups = &morph_groups;
  sources.colour_meshes = &colour_meshes;
  // Meshes are looked up when a draw asks for them, through a reference to the store inside the
  // pass.
  sources.locate = [&meshes](std::uint32_t mesh, bool skinned) { return meshes.lookup(mesh, skinned); };
  sources.pipeline = [&pipelines](std::uint32_t kind_bits, std::uint32_t features) {
    return pipelines.shadow_pipeline(kind_bits, features);
  };
  return sources;
}

}  // namespace vesk_render
