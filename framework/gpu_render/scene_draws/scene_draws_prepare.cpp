/*
 * Turns one frame's draw list into the CPU lists and GPU buffers the scene pass draws from.
 * scene_draws_prepare runs the steps in a fixed order: views and culling choice, draw entries,
 * batching, shadow casters, table ordering, uploads, history, culling set-up, then uniforms and
 * lights. The steps communicate through the pass's frame_lists, rebuilt on each call, and
 * frame_keep, which carries the history and upload state from one frame to the next. Later steps
 * index into what earlier ones produced, so moving a step can leave it reading stale or unordered
 * data.
 */
#include "framework/gpu_render/scene_draws/scene_draws_prepare.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>
#include <vector>

#include "framework/gpu_render/instance_table/instance_upload.h"
#include "framework/gpu_render/scene_draws/batching.h"
#include "framework/gpu_render/scene_draws/draw_entries.h"
#include "framework/gpu_render/scene_draws/frame_history.h"
#include "framework/gpu_render/gpu_culling/occlusion_setup.h"
#include "framework/gpu_render/scene_draws/scene_draws_steps.h"
#include "framework/gpu_render/scene_pass/scene_frame_block.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"
#include "framework/gpu_render/scene_pass/scene_skinned_check.h"
#include "framework/math/colour.h"
#include "framework/math/spatial.h"
#include "framework/render/light2d/light2d.h"

namespace vesk_render {
namespace scene_draws_prepare_detail {

// The skinned pipeline table of the pass: one entry per skinned mesh kind its pipelines were
// built for (built, morph, vertex colours).
std::vector<SkinnedPipelineFlags> skinned_pipeline_table(const ScenePass& pass) {
  std::vector<SkinnedPipelineFlags> table;
  // scene_draws_prepare does not require pipelines in its opening check, so their absence gives an
  // empty table here instead of a null access.
  if (!pass.pipelines) return table;
  for (const MeshKind& kind : pass.pipelines->known_kinds()) {
    if (kind.skinned) table.push_back({true, kind.morphed, kind.vertex_colors});
  }
  return table;
}

// Empties what the steps after it fill. The layer cameras, views and masks and the main view are
// left alone, because they are already set for this frame when this runs.
void clear_frame_lists(SceneFrameLists& lists, std::size_t layer_count) {
  lists.instance_table.clear();
  lists.draws.clear();
  lists.rows.instances.clear();
  lists.rows.previous_models.clear();
  lists.rows.skinned.clear();
  const auto clear_ranges = [](ViewDrawRanges& ranges) {
    ranges.opaque_static.clear();
    ranges.opaque_skinned.clear();
    ranges.transmissive.clear();
    ranges.translucent.clear();
    ranges.outline_static.clear();
    ranges.outline_skinned.clear();
  };
  clear_ranges(lists.main);
  // Layers that remain keep the storage of their ranges; new ones start empty, and surplus ones
  // from a frame with more layers are dropped.
  lists.layers.resize(layer_count);
  for (ViewDrawRanges& layer : lists.layers) clear_ranges(layer);
  lists.gpu_table.clear();
  lists.shadow_cull_rows.clear();
  lists.batch_remap.clear();
  // The upload steps add to these counters, so bytes added before this point would be lost.
  lists.counters = {};
  lists.skin.clear();
}

}  // namespace scene_draws_prepare_detail

// Sorts the batches, gives each its first compacted row and rewrites every stored batch index to
// match. It has to run after the last batch and shadow row is added: batches created later would
// be unsorted and have no first row. Each index it rewrites must name a batch of this table, as
// the remap is read without a bounds check. An empty table passes through unchanged.
void order_gpu_draw_table(SceneFrameLists& lists) {
  GpuDrawTable& table = lists.gpu_table;
  std::vector<std::uint32_t> order(table.batches.size());
  std::iota(order.begin(), order.end(), 0u);
  order_batches(order, table.batches);
  std::vector<std::uint32_t>& remap = lists.batch_remap;
  remap.assign(order.size(), 0);
  std::vector<BatchRow> ordered;
  ordered.reserve(order.size());
  for (std::uint32_t now = 0; now < order.size(); ++now) {
    // order maps new positions to old ones and remap is its inverse. For order {2, 0, 1}, remap
    // becomes {1, 2, 0}: old batch 2 is now first.
    remap[order[now]] = now;
    ordered.push_back(table.batches[order[now]]);
  }
  // Groups: (shadow batches or not) x (skinned or not), each compacted from row 0.
  std::array<std::uint32_t, 4> running{};
  for (BatchRow& row : ordered) {
    // Bit 1 marks shadow batches and bit 0 skinned ones, so a static opaque batch is in group 0
    // and a skinned shadow batch in group 3.
    const std::size_t group = (row.kind == static_cast<std::uint8_t>(BatchKind::shadow) ? 2u : 0u) | (row.skinned & 1u);
    // A running sum taken before the batch's own count is added: counts 3, 0 and 2 in one group
    // give first rows 0, 3 and 3. Batches of the sorted sets have count 0 and so reserve no rows.
    row.first_row = running[group];
    running[group] += row.count;
  }
  table.batches = std::move(ordered);
  // Keeps key lookups in step with the moved batches, so that batch_of would still find the right
  // one.
  for (auto& entry : table.batch_map) entry.second = remap[entry.second];
  const auto rewrite = [&remap](CandidateRecord& record) {
    record.batch = remap[record.batch];
    // Without an outline the field has no meaning, so it is not used as an index.
    if (record.has_outline == 1) record.outline_batch = remap[record.outline_batch];
  };
  for (CandidateRecord& record : table.opaque) rewrite(record);
  for (SortedCandidateSet& set : table.sets) {
    for (CandidateRecord& record : set.candidates) rewrite(record);
  }
  // The GPU shadow rows name batches of the same table, which is why they must be built before
  // this function runs.
  for (ShadowCullRow& row : lists.shadow_cull_rows) row.batch = remap[row.batch];
}

namespace scene_draws_prepare_detail {

// Derives the frame's draw statistics from the finished lists. Ranges are taken from the main view
// only, without its outlines; layer ranges are not counted.
void count_draws(SceneFrameLists& lists) {
  SceneDrawCounters& counters = lists.counters;
  const ViewDrawRanges& main = lists.main;
  std::uint64_t instances = 0;
  std::uint32_t entries = 0;
  std::uint32_t instanced = 0;
  std::unordered_set<std::uint32_t> features;
  const auto add = [&](const auto& list) {
    for (const auto& range : list) {
      instances += range.count;
      ++entries;
      if (range.count > 1) ++instanced;
      // A set, so a feature word shared by several ranges counts once; batches of the GPU table do
      // not contribute to it.
      features.insert(range.features);
    }
  };
  add(main.opaque_static);
  add(main.opaque_skinned);
  add(main.transmissive);
  add(main.translucent);
  const GpuDrawTable& table = lists.gpu_table;
  // Counts candidates, not visible draws: what the GPU later rejects is still included.
  std::uint64_t culled = table.opaque.size();
  for (const SortedCandidateSet& set : table.sets) culled += set.candidates.size();
  // Each remaining batch counts as one draw call, however many entries it has. Outline and shadow
  // batches are left out, as the main view's outline ranges are above.
  const auto table_draws = std::count_if(table.batches.begin(), table.batches.end(), [](const BatchRow& row) {
    return row.kind != static_cast<std::uint8_t>(BatchKind::outline) &&
           row.kind != static_cast<std::uint8_t>(BatchKind::shadow);
  });
  // The sums stay 64-bit and unsigned, so the comparison must come before the subtraction or it
  // would wrap. With 100 entries, 60 batched and 30 culled, other_draws is 10; with 70 and 40 it
  // is 0.
  const std::uint64_t drawn = lists.draws.size();
  counters.draw_entries = static_cast<std::uint32_t>(drawn);
  counters.instances_batched = static_cast<std::uint32_t>(instances);
  counters.gpu_culled_draws = static_cast<std::uint32_t>(culled);
  // Layers and outlines draw entries again, so the rest can fall below zero: it stops at 0.
  counters.other_draws = static_cast<std::uint32_t>(drawn > instances + culled ? drawn - instances - culled : 0);
  counters.draw_calls = entries + static_cast<std::uint32_t>(table_draws);
  counters.instances_batched_again = counters.instances_batched;
  counters.instanced_batches = instanced;
  counters.pipelines = static_cast<std::uint32_t>(features.size());
}

// Converts the three colour channels and drops the fourth.
std::array<float, 3> linear_rgb(const std::array<float, 4>& srgb) {
  return {vesk_math::srgb_to_linear(srgb[0]), vesk_math::srgb_to_linear(srgb[1]), vesk_math::srgb_to_linear(srgb[2])};
}

}  // namespace scene_draws_prepare_detail

// Collects what batching needs to cull and sort for one camera: frustum planes from its
// view-projection, the eye and the forward direction. Used for the main camera and for each layer.
ViewCullRecord build_view_cull_record(const camera::FrameCamera& camera, const std::optional<camera::BendView>& bend) {
  DrawView view;
  const vesk_math::FrustumPlanes planes = vesk_math::frustum_planes(camera::camera_view_proj(camera));
  for (std::size_t i = 0; i < planes.size(); ++i) view.planes[i] = {planes[i].a, planes[i].b, planes[i].c, planes[i].d};
  view.eye = camera.eye;
  view.forward = view_cull_forward(camera.eye, camera.target);
  // The bend parameters depend on the camera, so each view computes its own. Without a bend the
  // field stays empty and view_sphere returns the plain sphere.
  if (bend) view.bend = bend->gpu_params(camera);
  return view;
}

// Prepares everything the scene pass needs for one frame, or returns the first error. An error
// return does not roll back: the frame lists may then be half filled, or still hold the previous
// call's content if it came before step 6, so they are not fit to draw from.
std::expected<void, RenderError> scene_draws_prepare(ScenePass& pass, const vesk_gpu::Device& device,
                                                     const vesk_gpu::QueueHandle&, const SceneFrameContext& context) {
  namespace d = scene_draws_prepare_detail;
  const scene::FrameDrawList& list = context.list;
  SceneFrameLists& lists = pass.frame_lists;
  SceneFrameKeep& keep = pass.frame_keep;
  // These four are dereferenced below without further checks.
  if (!pass.meshes || !pass.materials || !pass.rows || !pass.frame) {
    return std::unexpected(RenderError{Unavailable{"the scene pass was not built"}});
  }

  // 1. The bind cache's frame and the bundle counters.
  pass.bind_cache.end_frame();
  pass.bundles.reset_counters();

  // 2. Skinned draws need skinned pipelines; refused before anything is uploaded.
  if (auto skinned = check_skinned_pipelines(!list.skinned.empty(), d::skinned_pipeline_table(pass)); !skinned) {
    return std::unexpected(skinned.error());
  }

  // 3. Shadow views.
  auto shadows = prepare_shadow_views(pass, device, context);
  if (!shadows) return std::unexpected(shadows.error());

  // 4. Camera layers: cameras, view records and masks; the main view record.
  const std::size_t layer_count = list.camera_layers.size();
  lists.layer_cameras.clear();
  lists.layer_views.clear();
  lists.layer_masks.clear();
  // The three lists are parallel: index i is the same layer in each, and also in lists.layers and
  // list.camera_layers.
  for (const camera::CameraLayer& layer : list.camera_layers) {
    lists.layer_cameras.push_back(layer_camera(layer, context.width, context.height));
    lists.layer_views.push_back(build_view_cull_record(lists.layer_cameras.back(), list.bend));
    lists.layer_masks.push_back(layer.mask);
  }
  lists.main_view = build_view_cull_record(context.camera, list.bend);

  // 5. GPU culling for the frame.
  const GpuCullingChoice culling = choose_gpu_culling(pass, context);
  lists.gpu_culling = culling.occlusion;
  lists.gpu_shadow_culling = culling.shadows;

  // 6. This frame's lists start empty (their storage is kept).
  d::clear_frame_lists(lists, layer_count);

  // 7. Draw entries, unless the instances are drawn only as soft particles.
  const bool only_particles = list.instances_as_soft_particles != 0 && list.only_soft_particles != 0;
  if (!only_particles) {
    GatherResources resources{pass.material_rows, *pass.materials, pass.textures, pass.morph_shapes};
    // The history is passed before step 15 records this frame, so entries see the previous
    // recorded frame's data.
    const DrawEntrySources sources{pass.mesh_keys, pass.meshes->store, pass.joint_boxes, keep.history,
                                   culling.occlusion, &pass.baked_skins, &lists.skin};
    if (auto built = build_draw_entries(lists.draws, lists.instance_table, list, resources, sources); !built) {
      return std::unexpected(built.error());
    }
  }

  // 8. Batching: the main view (mask 1), then each layer with its mask.
  batch_view_draws(lists.draws, lists.main_view, 1, lists.sort, lists.rows, lists.main,
                   culling.occlusion ? &lists.gpu_table : nullptr);
  for (std::size_t i = 0; i < layer_count; ++i) {
    batch_view_draws(lists.draws, lists.layer_views[i], lists.layer_masks[i], lists.sort, lists.rows, lists.layers[i],
                     nullptr);
  }

  // 9. Shadow casters.
  if (culling.shadows) {
    build_gpu_shadow_cull_rows(pass);
  } else {
    build_cpu_shadow_casters(pass);
  }

  // 10. The GPU draw table's order, first rows and remapped references; the sorted sets; counters.
  order_gpu_draw_table(lists);
  order_sorted_set_keys(pass);
  d::count_draws(lists);

  // 11. Cascade re-render flags.
  mark_cascade_rerenders(pass, context);

  // 12. The instance table.
  auto table_bytes = refresh_instance_table(keep.table_upload, lists.instance_table.entries, *pass.materials, device);
  if (!table_bytes) return std::unexpected(table_bytes.error());
  // From here each upload adds its size to the total that step 6 set to zero.
  lists.counters.uploaded_bytes += *table_bytes;

  // 13. The three row lists, each into its own buffer, writing only what changed.
  lists.counters.uploaded_bytes += pass.rows->instance_rows.upload_diff(device, row_bytes(lists.rows.instances));
  lists.counters.uploaded_bytes += pass.rows->prev_rows.upload_diff(device, row_bytes(lists.rows.previous_models));
  const std::uint64_t skinned_bytes = pass.rows->skinned_rows.upload_diff(device, row_bytes(lists.rows.skinned));
  lists.counters.uploaded_bytes += skinned_bytes;
  // Skinned rows count in both figures, so skinned_bytes is a share of uploaded_bytes and must not
  // be added to it.
  lists.counters.skinned_bytes += skinned_bytes;

  // 14. Joint palettes and morph frame data.
  auto skin = prepare_skin_and_morph(pass, device, context);
  if (!skin) return std::unexpected(skin.error());
  lists.counters.uploaded_bytes += *skin;

  // 15. History: last frame's view-projections, then this frame recorded (not on capture frames).
  const vesk_math::Mat4 view_proj = camera::camera_view_proj(context.camera);
  // The history is read here before record_frame_history receives it below; the other way round,
  // the previous matrices could already be this frame's.
  previous_view_projections(lists.layer_prev_view_proj, lists.layer_cameras, keep.history);
  // Without valid history the current matrix stands in for the previous one, so the camera itself
  // shows no motion.
  lists.prev_view_proj = keep.history.valid != 0 ? keep.history.main_view_proj : view_proj;
  // A capture leaves the history untouched, so the next ordinary frame still compares with the
  // last ordinary one.
  if (!context.capture) record_frame_history(keep.history, view_proj, lists.layer_cameras, list, lists.skin.baked);

  // 16 to 18. Depth pyramid and scene history, occlusion culling, shadow culling.
  const PyramidAvailability pyramid = prepare_pyramid_step(pass, device, context, culling.occlusion);
  lists.counters.uploaded_bytes += prepare_occlusion_culling_step(pass, device, context, culling, pyramid);
  lists.counters.uploaded_bytes += prepare_shadow_culling_step(pass, device, culling);

  // 19. Reflection probes, sky and atmosphere.
  auto probes = prepare_probes_and_sky(pass, device, context);
  if (!probes) return std::unexpected(probes.error());

  // 20. The frame uniform blocks: the frame camera's at 0, layer i's at (i + 1) x stride.
  FrameBlockInputs inputs;
  inputs.camera = context.camera;
  // Relies on previous_view_projections having given one matrix per layer camera, in the same
  // order.
  for (std::size_t i = 0; i < layer_count; ++i) {
    inputs.layers.push_back({lists.layer_cameras[i], list.camera_layers[i].post, lists.layer_prev_view_proj[i]});
  }
  // Takes the slot by value, so the draw list keeps its sRGB-encoded colour; only the copy in the
  // inputs is linear.
  const auto linear_light = [](scene::DirectionalSlot slot) {
    slot.color = {vesk_math::srgb_to_linear(slot.color.x), vesk_math::srgb_to_linear(slot.color.y),
                  vesk_math::srgb_to_linear(slot.color.z)};
    return slot;
  };
  inputs.key_light = linear_light(list.key_light);
  inputs.fill_light = linear_light(list.fill_light);
  inputs.ambient = list.ambient;
  inputs.toon = list.toon != 0;
  inputs.environment = FrameBlockEnvironment{.sky_color = d::linear_rgb(list.environment.sky_color),
                                             .ground_color = d::linear_rgb(list.environment.ground_color),
                                             .diffuse_intensity = list.environment.intensity,
                                             .specular_intensity = list.environment.ibl_intensity,
                                             .mip_bias = 0.0f,
                                             .specular_max_mip = pass.max_specular_level,
                                             .ibl_filled = context.ibl_filled,
                                             .probe_grid_weight = context.probe_grid_weight};
  inputs.shadow_settings = list.shadows;
  inputs.shadows = *shadows;
  // Captures use mode 0 whatever the draw list asks for.
  inputs.reflections.mode = context.capture ? 0u : list.reflection_mode;
  inputs.bend = list.bend;
  inputs.jitter = context.jitter;
  // A zero-sized target is written as 1 x 1, so the blocks never carry a zero dimension.
  inputs.width = std::max(1u, context.width);
  inputs.height = std::max(1u, context.height);
  inputs.capture = context.capture;
  if (keep.history.valid != 0 || context.capture) inputs.prev_view_proj = lists.prev_view_proj;
  inputs.pyramid_available = pyramid.pyramid;
  inputs.previous_image_valid = pyramid.previous_image_valid;
  inputs.probes = probes->probes;
  inputs.volume = probes->volume;
  write_frame_blocks(device, pass.frame->uniforms, pass.frame->uniform_slot, inputs);

  // 21. 2D lights at offset 0 of their buffer.
  const std::vector<std::uint8_t> lights_2d = light2d::pack_lights_2d(list.lights_2d);
  device.write_buffer(pass.frame->light2d, 0, std::as_bytes(std::span(lights_2d)));

  // 22. Clustered lights.
  if (auto clustered = prepare_clustered_lights(pass, device, context); !clustered) return std::unexpected(clustered.error());

  // 23. The shadow report.
  SceneShadowReport& report = lists.shadow_report;
  // clear_frame_lists does not reset the report, and local_shadow_views is summed below, so
  // without this it would grow from frame to frame.
  report = {};
  // Counts the flags equal to 1, which step 11 has to have updated for this frame.
  report.cascades_rerendered = static_cast<std::uint32_t>(
      std::count(pass.cascade_cache.rerender.begin(), pass.cascade_cache.rerender.end(), std::uint8_t{1}));
  for (const LocalShadow& local : pass.shadow_views.local.shadows) {
    // Counts views, not lights: one light with six views and one with a single view add up to 7.
    report.local_shadow_views += static_cast<std::uint32_t>(local.views.size());
  }
  report.skipped_local_lights = pass.shadow_views.local.skipped;
  report.cascade_count = static_cast<std::uint32_t>(shadows->cascades.size());
  // With no shadow map edge the report shows 0.
  report.map_edge = shadows->map_edge.value_or(0);
  report.blend_band = shadows->blend_band;
  report.enabled = list.shadows.enabled != 0;
  report.pcss_active = shadows->pcss_supported && shadows->cascade_rendered;
  return {};
}

}  // namespace vesk_render
