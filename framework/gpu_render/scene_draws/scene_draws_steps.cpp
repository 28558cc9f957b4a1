#include "framework/gpu_render/scene_draws/scene_draws_steps.h"

#include "framework/gpu_render/scene_draws/shadow_batches.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"

namespace vesk_render {

std::expected<FrameBlockShadows, RenderError> prepare_shadow_views(ScenePass& pass, const SceneFrameContext& context) {
  // No shadow views are computed here yet: the block still learns the maps the pass has, so its
  // texel sizes and filter switches describe them.
  FrameBlockShadows shadows;
  shadows.near = context.list.shadows.near;
  shadows.far = context.list.shadows.far;
  if (pass.shadows.cascades) shadows.map_edge = pass.config.cascade_size;
  if (pass.shadows.local_atlas) shadows.atlas_edge = pass.shadows.local_atlas_size;
  shadows.pcss_supported = pass.config.pcss;
  return shadows;
}

GpuCullingChoice choose_gpu_culling(const ScenePass&, const SceneFrameContext&) {
  // The CPU lists draw everything until the culling path decides from its own objects.
  return {};
}

void build_cpu_shadow_casters(ScenePass&) {}

void build_gpu_shadow_cull_rows(ScenePass& pass) {
  SceneFrameLists& lists = pass.frame_lists;
  for (const PreparedDraw& draw : lists.draws) {
    if (!casts_shadow(draw)) continue;
    lists.shadow_cull_rows.push_back(shadow_cull_row(draw, lists.gpu_table, lists.main_view));
  }
  lists.counters.gpu_shadow_rows = static_cast<std::uint32_t>(lists.shadow_cull_rows.size());
}

void order_sorted_set_keys(ScenePass&) {}

void mark_cascade_rerenders(ScenePass&, const SceneFrameContext&) {}

// prepare_skin_and_morph (step 14) lives in skin_morph_step.cpp.

PyramidAvailability prepare_pyramid_step(ScenePass&, const SceneFrameContext&, bool) { return {}; }

std::uint64_t prepare_occlusion_culling_step(ScenePass&, const GpuCullingChoice&, const PyramidAvailability&) {
  return 0;
}

std::uint64_t prepare_shadow_culling_step(ScenePass&, const GpuCullingChoice&) { return 0; }

std::expected<ProbesAndSky, RenderError> prepare_probes_and_sky(ScenePass&, const SceneFrameContext&) {
  return ProbesAndSky{};
}

std::expected<void, RenderError> prepare_clustered_lights(ScenePass&, const SceneFrameContext&) { return {}; }

}  // namespace vesk_render
