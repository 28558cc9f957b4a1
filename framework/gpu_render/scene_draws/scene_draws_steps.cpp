/*
 * Carries out the shadow, culling, pyramid, probe, sky and clustered-light steps of a frame's
 * preparation as free functions over a shared ScenePass. Results travel through the pass: the
 * shadow views computed first give caster building and shadow culling their planes, the cascade
 * cache its matrices and the clustered lights their local shadows. The culling choice also counts
 * those views, and its result is passed on to the two culling set-ups. Both set-ups get a mesh
 * list that matches the GPU table's batches by position, so the batch order has to be final before
 * they run.
 */
#include "framework/gpu_render/scene_draws/scene_draws_steps.h"

#include <algorithm>
#include <numeric>
#include <variant>

#include "framework/gpu_render/gpu_culling/occlusion_setup.h"
#include "framework/gpu_render/scene_draws/shadow_batches.h"
#include "framework/gpu_render/shadow_culling/shadow_cull_setup.h"
#include "framework/math/spatial.h"
#include "framework/render/camera/frame_camera.h"
#include "framework/gpu_render/scene_pass/scene_bind_groups.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"
#include "framework/gpu_render/shadows/shadow_maps.h"

namespace vesk_render {
namespace scene_draws_steps_detail {

// The device's limits bound how far the growable buffers grow; without an answer they grow to
// exactly what is needed, which a write always gets.
vesk_gpu::Limits steps_device_limits(const vesk_gpu::Device& device) {
  // The query's error is dropped here, so a failed limits query does not by itself end the frame
  // in the steps that use this helper.
  return device.limits().value_or(vesk_gpu::Limits{});
}

// The map and atlas fields are filled in from the targets the pass really holds; a missing target
// leaves its field at the default. One of the two targets is enough to count as shadow capable.
ShadowViewInputs steps_shadow_inputs(const ScenePass& pass, const SceneFrameContext& context) {
  ShadowViewInputs in;
  in.settings = context.list.shadows;
  in.camera = context.camera;
  in.key_direction = context.list.key_light.direction;
  in.lights = context.list.cluster_lights;
  in.shadow_capable = pass.shadows.cascades.has_value() || pass.shadows.local_atlas.has_value();
  if (pass.shadows.cascades) in.map = ShadowMapInfo{pass.shadows.cascades->size, shadow_cascade_count};
  if (pass.shadows.local_atlas) in.atlas_edge = pass.shadows.local_atlas_size;
  return in;
}

// Each batch's mesh as the store has it (skinned ones in the skinned map) and whether it morphs.
std::vector<CullBatchMesh> steps_batch_meshes(const ScenePass& pass) {
  // Entry i describes batch i. Reordering the table's batches after this call would pair batches
  // with the wrong meshes.
  std::vector<CullBatchMesh> meshes;
  const std::vector<BatchRow>& batches = pass.frame_lists.gpu_table.batches;
  meshes.reserve(batches.size());
  for (const BatchRow& batch : batches) {
    meshes.push_back(CullBatchMesh{.location = pass.meshes->store.lookup(batch.mesh, batch.skinned != 0),
                                   .morph = pass.morph_shapes.contains(batch.mesh)});
  }
  return meshes;
}

}  // namespace scene_draws_steps_detail

// The views are computed on the CPU first and then moved into the pass, so a failed computation
// returns its error with last frame's views still in place. Without the frame objects the upload
// is skipped, yet the views are kept for the later steps and the frame block is still filled in.
std::expected<FrameBlockShadows, RenderError> prepare_shadow_views(ScenePass& pass, const vesk_gpu::Device& device,
                                                                   const SceneFrameContext& context) {
  namespace d = scene_draws_steps_detail;
  const ShadowViewInputs inputs = d::steps_shadow_inputs(pass, context);
  auto views = compute_shadow_views(inputs);
  if (!views) return std::unexpected(std::move(views.error()));
  pass.shadow_views = *std::move(views);
  // Last frame's casters are dropped here because a frame with GPU shadow culling does not rebuild
  // them, while the cascade step still reads them for its draw counter.
  pass.shadow_casters = {};
  if (pass.frame) {
    publish_shadow_views(device, d::steps_device_limits(device), pass.shadow_views, pass.frame->shadow_views,
                         pass.frame->shadow_view_slot, pass.layouts.shadow_block.handle,
                         pass.frame->shadow_view_group, pass.shadows.local_table.texture);
  }
  return frame_block_shadows(pass.shadow_views, inputs, pass.config.pcss);
}

// The two answers are independent. A capture frame with the culling objects and three shadow views
// gets shadow culling but no occlusion culling; with the objects but no shadow views, occlusion
// culling alone can run.
GpuCullingChoice decide_gpu_culling(const GpuCullingFacts& facts) {
  return GpuCullingChoice{
      .occlusion = !facts.capture && facts.switch_on && facts.culling_objects && facts.pyramid_state,
      .shadows = facts.culling_objects && facts.shadow_views > 0};
}

// Has to run after prepare_shadow_views, since the number of shadow views is read from the planes
// that step stored.
GpuCullingChoice choose_gpu_culling(const ScenePass& pass, const SceneFrameContext& context) {
  // The pyramid state is its builder: the prepass fills the pyramid the culling reads.
  const bool pyramid_state = pass.screen_space && pass.screen_space->pyramid;
  GpuCullingChoice choice = decide_gpu_culling(GpuCullingFacts{.capture = context.capture,
                                                               .switch_on = context.list.gpu_culling != 0,
                                                               .culling_objects = pass.culling.has_value(),
                                                               .pyramid_state = pyramid_state,
                                                               .shadow_views = pass.shadow_views.planes.size()});
  return choice;
}

// Builds the caster batches over row lists of their own, then appends those rows to the frame's
// and moves the batch starts to match.
void build_cpu_shadow_casters(ScenePass& pass) {
  SceneFrameLists& lists = pass.frame_lists;
  // Draw entries are the instances, then the skinned draws.
  const std::span<const PreparedDraw> draws = lists.draws;
  // With no skinned draw the search ends at the end of the list, so the split equals the draw
  // count and the skinned part is empty. A static draw placed after the first skinned one would
  // land in the wrong half.
  const auto first_skinned = std::find_if(draws.begin(), draws.end(), [](const PreparedDraw& draw) {
    return draw.skinned != 0;
  });
  const auto split = static_cast<std::size_t>(first_skinned - draws.begin());
  pass.shadow_casters =
      build_shadow_caster_lists(draws.first(split), draws.subspan(split), pass.shadow_views.planes, lists.main_view);
  lists.counters.casters_tested = pass.shadow_casters.tested;
  // The casters' rows go to the GPU with the frame's rows (one upload, step 13), after them: their
  // batches count from where the frame's rows end.
  ShadowCasterBatches& casters = pass.shadow_casters;
  DrawRowLists& rows = lists.rows;
  // Both bases have to be taken before the inserts below lengthen the lists. With 100 instance
  // rows already present, caster batches starting at 0 and 12 then start at 100 and 112.
  const auto static_base = static_cast<std::uint32_t>(rows.instances.size());
  const auto skinned_base = static_cast<std::uint32_t>(rows.skinned.size());
  for (DrawRange& batch : casters.static_batches) batch.first += static_base;
  for (DrawRange& batch : casters.skinned_batches) batch.first += skinned_base;
  rows.instances.insert(rows.instances.end(), casters.rows.instances.begin(), casters.rows.instances.end());
  rows.previous_models.insert(rows.previous_models.end(), casters.rows.previous_models.begin(),
                              casters.rows.previous_models.end());
  rows.skinned.insert(rows.skinned.end(), casters.rows.skinned.begin(), casters.rows.skinned.end());
  // The rows now live in the frame's lists, so this copy is released; the batches stay, already
  // pointing at the joined rows.
  casters.rows = {};
}

// The rows take their batch index from the GPU table, so they have to be made before the table's
// batches are sorted, which rewrites those indices.
void build_gpu_shadow_cull_rows(ScenePass& pass) {
  SceneFrameLists& lists = pass.frame_lists;
  for (const PreparedDraw& draw : lists.draws) {
    if (!casts_shadow(draw)) continue;
    lists.shadow_cull_rows.push_back(shadow_cull_row(draw, lists.gpu_table, lists.main_view));
  }
  // Rows are appended without clearing the list first, so this counts its full length, not just
  // what this call added.
  lists.counters.gpu_shadow_rows = static_cast<std::uint32_t>(lists.shadow_cull_rows.size());
}

void order_sorted_set_keys(ScenePass& pass) { order_sorted_set_keys(pass.frame_lists.gpu_table.sets); }

// Sorts a list of indices instead of the keys themselves, which gives both the new key order and
// the inverse map the records need.
void order_sorted_set_keys(std::array<SortedCandidateSet, 2>& sets) {
  for (SortedCandidateSet& set : sets) {
    std::vector<std::uint32_t> order(set.keys.size());
    std::iota(order.begin(), order.end(), 0u);
    order_pipeline_key_indices(order, set.keys);
    std::vector<std::uint32_t> remap(order.size());
    std::vector<gpu_table::PipelineKey> keys;
    keys.reserve(order.size());
    for (std::uint32_t now = 0; now < order.size(); ++now) {
      // The inverse permutation: order says which old key stands at a new place, remap says where
      // an old key went. If keys C, A, B sort to A, B, C, order is 1, 2, 0 and remap is 2, 0, 1,
      // so a record holding 0 (C) now holds 2.
      remap[order[now]] = now;
      keys.push_back(set.keys[order[now]]);
    }
    set.keys = std::move(keys);
    // A key index past the list is left for the culling set-up's bounds check to stop on.
    for (CandidateRecord& record : set.candidates) {
      // With three keys the valid indices are 0 to 2; a record holding 3 keeps it, and remap is
      // not read out of bounds.
      if (record.pipeline < remap.size()) record.pipeline = remap[record.pipeline];
    }
  }
}

void mark_cascade_rerenders(ScenePass& pass, const SceneFrameContext& context) {
  const ShadowViews& views = pass.shadow_views;
  // The rendered cascades are the leading entries of the view list, so this span leaves out the
  // views after them. It points into the pass's shadow views and is valid while they stay
  // unchanged.
  const std::span<const vesk_math::Mat4> rendered(views.views.data(), views.rendered_cascades);
  // No static shadow batch is flagged as animated yet: only skinned draws and morphs move casters.
  const CascadeFrame frame{.is_static = shadow_frame_static(context.list, false),
                           .gpu_shadow_culling = pass.frame_lists.gpu_shadow_culling,
                           .instances = context.list.instances,
                           .rendered = rendered};
  const std::vector<std::uint8_t>& rerender = update_cascade_cache(pass.cascade_cache, frame);
  SceneDrawCounters& counters = pass.frame_lists.counters;
  const std::uint32_t skipped = skipped_cascade_instances(pass.shadow_casters, rerender);
  // Unsigned subtraction would wrap to a huge count if more were skipped than entered. 120 entered
  // and 45 skipped give 75; 40 entered and 45 skipped give 0.
  counters.shadow_draws = pass.shadow_casters.entered > skipped ? pass.shadow_casters.entered - skipped : 0;
}

// prepare_skin_and_morph (step 14) lives in skin_morph_step.cpp.

PyramidAvailability prepare_pyramid_step(ScenePass& pass, const vesk_gpu::Device& device,
                                         const SceneFrameContext& context, bool gpu_occlusion) {
  std::optional<DepthPyramidTarget>& target = pass.culling_frame.pyramid;
  // Without the pyramid builder, the old target and the history are both dropped, so later steps
  // find no leftover from an earlier frame, and the returned flags are all false.
  if (!pass.screen_space || !pass.screen_space->pyramid) {
    target.reset();
    pass.screen_history = {};
    return {};
  }
  const scene::FrameDrawList& list = context.list;
  // A capture frame traces no reflections, keeps no camera record and casts no contact shadows.
  const bool reflections = !context.capture && list.reflection_mode != 0;
  const std::optional<scene::ReprojectionSettings> camera =
      context.capture ? std::nullopt : list.reprojection;
  // Contact shadows need shadows switched on and a length above zero. They ask for the pyramid
  // just as occlusion culling does, so it can be wanted on a frame that culls nothing on the GPU.
  const bool contact = !context.capture && list.shadows.enabled != 0 && list.shadows.contact_length > 0.0f;
  const PyramidHistoryFlags flags = prepare_pyramid_and_history(
      PyramidHistoryTargets{.pyramid = target, .kept = pass.screen_history, .color_format = pass.config.color_format},
      device, reflections, camera, gpu_occlusion || contact, pass.frame_lists.prev_view_proj, context.width,
      context.height);
  return PyramidAvailability{
      .pyramid = flags.pyramid, .previous_image_valid = flags.history_valid, .kept = flags.pyramid_kept};
}

std::uint64_t prepare_occlusion_culling_step(ScenePass& pass, const vesk_gpu::Device& device,
                                             const SceneFrameContext& context, const GpuCullingChoice& choice,
                                             const PyramidAvailability& pyramid) {
  namespace d = scene_draws_steps_detail;
  SceneFrameLists& lists = pass.frame_lists;
  // Clearing the frame's occlusion state keeps a later pass from drawing with last frame's set-up.
  if (!pass.culling || !pass.meshes) {
    pass.culling_frame.occlusion = {};
    return 0;
  }
  const std::vector<CullBatchMesh> meshes = d::steps_batch_meshes(pass);
  // The set-up is called even when occlusion culling was not chosen, with enabled false.
  OcclusionInputs inputs{.table = &lists.gpu_table,
                         .meshes = meshes,
                         .enabled = choice.occlusion,
                         .first_instance = pass.culling->first_instance};
  // Two cameras go in: last frame's matrix fits a kept pyramid, whose depth is last frame's, while
  // the planes, eye and forward axis belong to this frame.
  inputs.camera.previous_view_proj = lists.prev_view_proj;
  inputs.camera.view_proj = camera::camera_view_proj(context.camera);
  inputs.camera.planes = vesk_math::frustum_planes(inputs.camera.view_proj);
  inputs.camera.eye = lists.main_view.eye;
  inputs.camera.forward = lists.main_view.forward;
  // Needs both the step's flag and a live target; without a target the mip count and size below
  // stay at their defaults.
  inputs.pyramid.exists = pyramid.pyramid && pass.culling_frame.pyramid.has_value();
  inputs.pyramid.kept = pyramid.kept;
  if (pass.culling_frame.pyramid) {
    inputs.pyramid.mips = static_cast<std::uint32_t>(pass.culling_frame.pyramid->mips.size());
    inputs.pyramid.width = pass.culling_frame.pyramid->width;
    inputs.pyramid.height = pass.culling_frame.pyramid->height;
  }
  inputs.pyramid.history_recorded = pass.frame_keep.history.valid != 0;
  return prepare_occlusion_culling(&*pass.culling, pass.culling_frame.occlusion, device, inputs);
}

std::uint64_t prepare_shadow_culling_step(ScenePass& pass, const vesk_gpu::Device& device,
                                          const GpuCullingChoice& choice) {
  namespace d = scene_draws_steps_detail;
  // Reset before the early return, so a pass lacking the objects, meshes or rows holds no culled
  // shadow state from an earlier frame.
  pass.culling_frame.shadows = {};
  if (!pass.culling || !pass.meshes || !pass.rows) return 0;
  SceneFrameLists& lists = pass.frame_lists;
  const std::vector<CullBatchMesh> meshes = d::steps_batch_meshes(pass);
  // Without GPU shadow culling this frame the candidates are none: the views block is still
  // written, and the shadow pass neither dispatches nor draws culled batches.
  const std::span<const ShadowCullRow> rows =
      choice.shadows ? std::span<const ShadowCullRow>(lists.shadow_cull_rows) : std::span<const ShadowCullRow>();
  const ShadowCullInputs inputs{.batches = lists.gpu_table.batches,
                                .meshes = meshes,
                                .rows = rows,
                                .planes = pass.shadow_views.planes,
                                .view_stride = pass.culling->shadow.view_stride,
                                .first_instance = pass.culling->first_instance};
  GpuCullingObjects& objects = *pass.culling;
  // The table buffers belong to the occlusion objects and are fetched at this call, so this step
  // belongs after the occlusion set-up, which is handed the same objects to change.
  return prepare_shadow_culling(objects.shadow, pass.culling_frame.shadows, device, inputs,
                                objects.occlusion.table.buffer(), objects.occlusion.skinned_table.buffer());
}

std::expected<ProbesAndSky, RenderError> prepare_probes_and_sky(ScenePass& pass, const vesk_gpu::Device& device,
                                                                const SceneFrameContext& context) {
  const scene::FrameDrawList& list = context.list;
  ProbesAndSky out;
  // A capture frame keeps the probe count at its default. Otherwise a placement failure returns
  // before the sky is touched.
  if (!context.capture) {
    auto placements = gather_probe_placements(pass.probe_table, list.reflection_probes);
    if (!placements) return std::unexpected(std::move(placements.error()));
    write_probe_block(out.probes.vectors, *placements);
    out.probes.count = static_cast<std::uint32_t>(placements->size());
  }
  const bool sky_or_fog = list.sky.has_value() || list.fog.has_value();
  // The sky step is skipped without atmosphere state, and on a capture frame that has neither sky
  // nor fog. An ordinary frame with neither still runs it, with default sky settings.
  if (pass.atmosphere && !(context.capture && !sky_or_fog)) {
    // The draw list's sky is stylised or absent; a physical atmosphere has no place in it yet.
    SkyFrameSettings settings;
    if (list.sky && list.sky->stylised) settings.sky = *list.sky->stylised;
    if (list.sky) settings.time = list.sky->time;
    settings.fog = list.fog;
    settings.sun_direction = list.key_light.direction;
    SkyTargets targets;
    targets.atmosphere = pass.atmosphere->uniform;
    // Targets the pass does not have stay at their defaults.
    if (pass.sky_bindings) targets.stylised = pass.sky_bindings->stylised;
    if (pass.froxels) {
      targets.volume = pass.froxels->uniform;
      targets.volume_stride = pass.froxels->slot_size;
    }
    auto flags = prepare_sky(pass.sky_state, targets, device, settings, context.camera, froxel_width, froxel_height);
    if (!flags) return std::unexpected(std::move(flags.error()));
    // The depth range is handed on just when the volume was written this frame; otherwise the
    // result holds no volume.
    if (flags->volume_written) out.volume = std::array{pass.sky_state.volume_near, pass.sky_state.volume_far};
  }
  return out;
}

std::expected<void, RenderError> prepare_clustered_lights(ScenePass& pass, const vesk_gpu::Device& device,
                                                          const SceneFrameContext& context) {
  // A pass without light state succeeds here and writes nothing.
  if (!pass.lights) return {};
  const scene::FrameDrawList& list = context.list;
  // The local shadows come from this frame's shadow views, so prepare_shadow_views has to run
  // first. Width and height are raised to at least 1, so a 0 by 0 target is passed on as 1 by 1.
  const ClusterLightInputs inputs{.lights = list.cluster_lights,
                                  .decals = list.decals,
                                  .local_shadows = pass.shadow_views.local.shadows,
                                  .textures = &pass.textures,
                                  .camera = context.camera,
                                  .width = std::max(1u, context.width),
                                  .height = std::max(1u, context.height)};
  auto outcome = prepare_clustered_lights(pass.cluster_lighting, *pass.lights, device,
                                          scene_draws_steps_detail::steps_device_limits(device), inputs);
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  // The default group still names the old buffer after the rows were recreated, so it has to be
  // rebuilt before a pass binds it.
  if (outcome->rows_recreated) rebuild_default_lights_group(pass, device);
  return {};
}

}  // namespace vesk_render
