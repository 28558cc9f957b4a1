/*
 * Records the GPU work that must precede the colour passes: clustered light assignment, shadow
 * maps, atmosphere tables, froxel slices and a layer-id clear. The functions hold no state of
 * their own; targets, switches and draw callbacks arrive as arguments, and commands go into the
 * caller's encoder or pass. Pass objects are local variables with no explicit end call, so their
 * scope decides where a pass stops and the next command may be recorded.
 */
#include "framework/gpu_render/scene_pass/scene_lighting_passes.h"

#include <algorithm>
#include <array>
#include <optional>

#include "framework/base/fatal.h"

namespace vesk_render {

bool record_light_assign(vesk_gpu::CommandEncoder& encoder, const SceneLightBuffers& lights, bool disabled) {
  // The lights variant holds either cluster resources or a plain uniform buffer; with the latter
  // get_if yields null and there is nothing to dispatch.
  const auto* clusters = std::get_if<ClusterAssignment>(&lights.lights);
  if (disabled || clusters == nullptr) return false;
  vesk_gpu::ComputePass pass = encoder.begin_compute_pass("cluster-assign");
  pass.set_pipeline(clusters->pipeline);
  pass.set_bind_group(0, clusters->bind_group);
  pass.dispatch(light_assign_workgroups);
  return true;
}

void record_shadow_passes(vesk_gpu::CommandEncoder& encoder, const ShadowPassTargets& targets,
                          const ShadowCullStep& cull, const ShadowDrawStep& draw, bool& shadows_rendered) {
  // A cascade needs both a depth view and a flag, so the shorter span bounds the loop.
  const std::size_t cascades = std::min(targets.cascade_layers.size(), targets.cascade_flags.size());
  for (std::size_t i = 0; i < cascades; ++i) {
    if (targets.cascade_flags[i] != 1) continue;
    const auto view = static_cast<std::uint32_t>(i);
    // Culling records into the encoder itself, so it has to come before the render pass opens on
    // that encoder.
    if (cull) cull(encoder, view);
    vesk_gpu::RenderPass pass =
        encoder.begin_render_pass("scene-shadow-cascade", {}, vesk_gpu::DepthAttachment{targets.cascade_layers[i], 1.0f});
    if (targets.pass_counter != nullptr) targets.pass_counter->fetch_add(1, std::memory_order_relaxed);
    if (draw) draw(pass, view);
  }
  // Set even when no cascade was flagged, and before the early return for a missing or disabled
  // atlas.
  shadows_rendered = true;
  if (!targets.local_enabled || !targets.atlas) return;
  // Counts all cascade flags, including skipped cascades, so view numbers stay fixed: with 4
  // flags, the third local view (e = 2) is shadow view 6.
  const auto first_local = static_cast<std::uint32_t>(targets.cascade_flags.size());
  std::uint32_t e = 0;
  for (const LocalShadow& shadow : targets.locals) {
    for (const LocalShadowView& local : shadow.views) {
      const std::uint32_t view = first_local + e;
      if (cull) cull(encoder, view);
      // A clear covers the whole attachment, not one tile. Clearing again at e = 1 would erase the
      // tile just drawn at e = 0.
      const std::optional<float> clear = e == 0 ? std::optional(1.0f) : std::nullopt;
      vesk_gpu::RenderPass pass =
          encoder.begin_render_pass("scene-shadow-local", {}, vesk_gpu::DepthAttachment{targets.atlas, clear});
      if (targets.pass_counter != nullptr) targets.pass_counter->fetch_add(1, std::memory_order_relaxed);
      const auto tile = static_cast<float>(targets.tile);
      pass.set_viewport(static_cast<float>(local.atlas_x), static_cast<float>(local.atlas_y), tile, tile, 0.0f, 1.0f);
      // The viewport only maps coordinates into the tile; the scissor confines the writes to it,
      // protecting neighbouring tiles.
      pass.set_scissor(local.atlas_x, local.atlas_y, targets.tile, targets.tile);
      if (draw) draw(pass, view);
      ++e;
    }
  }
}

std::uint32_t record_atmosphere_luts(vesk_gpu::CommandEncoder& encoder, std::uint32_t switch_word,
                                     const AtmosphereLuts& luts) {
  if ((switch_word & atmosphere_switch_luts) == 0) return 0;
  const std::array<const vesk_gpu::TextureViewHandle*, 3> tables = {&luts.transmittance, &luts.multiscatter,
                                                                    &luts.skyview};
  // Bit 8 alone gives one pass, bits 8 and 24 give three, and bit 24 alone has already returned 0.
  const std::size_t first = (switch_word & atmosphere_switch_all_luts) != 0 ? 0 : 2;
  std::uint32_t passes = 0;
  for (std::size_t index = first; index < 3; ++index) {
    vesk_gpu::RenderPass pass = encoder.begin_render_pass("atmosphere-lut", *tables[index], {0.0, 0.0, 0.0, 1.0});
    pass.set_pipeline(luts.pipelines[index]);
    pass.set_bind_group(0, luts.groups[index]);
    pass.draw(3);
    ++passes;
  }
  return passes;
}

void record_froxel_slices(vesk_gpu::CommandEncoder& encoder, const FroxelSliceTargets& targets,
                          const FroxelSliceDraw& draw) {
  for (std::size_t i = 0; i < targets.slices.size(); ++i) {
    const auto slice = static_cast<std::uint32_t>(i);
    {
      // The braces end the pass before the copy below, which cannot be recorded while a render
      // pass is open.
      vesk_gpu::RenderPass pass = encoder.begin_render_pass("froxel-slice", targets.slices[i], {0.0, 0.0, 0.0, 1.0});
      if (draw) draw(pass, slice);
    }
    // Three slices make two copies, after slices 0 and 1; nothing follows slice 2 to read it.
    if (i + 1 < targets.slices.size()) {
      encoder.copy_texture_layer(targets.volume, slice, targets.previous, 0, targets.previous_width,
                                 targets.previous_height);
    }
  }
}

void draw_froxel_slice(vesk_gpu::RenderPass& pass, const vesk_gpu::RenderPipelineHandle& pipeline,
                       const vesk_gpu::BindGroupHandle* albedo, std::uint32_t frame_view_offset,
                       const vesk_gpu::BindGroupHandle& slice_group, const vesk_gpu::BindGroupHandle& lights) {
  // Catches both a null pointer and an empty handle before group 0 is bound.
  if (albedo == nullptr || !*albedo) vesk::fatal("ScenePass::bind_albedo runs at presenter creation");
  pass.set_pipeline(pipeline);
  const std::uint32_t offsets[] = {frame_view_offset};
  pass.set_bind_group(0, *albedo, offsets);
  pass.set_bind_group(1, slice_group);
  pass.set_bind_group(2, lights);
  pass.draw(3);
}

void record_layer_id_clear(vesk_gpu::CommandEncoder& encoder, const vesk_gpu::TextureViewHandle& layer_id) {
  // No draw is needed: beginning and ending the pass performs the clear.
  vesk_gpu::RenderPass pass = encoder.begin_render_pass("layer-id-clear", layer_id, {0.0, 0.0, 0.0, 0.0});
}

}  // namespace vesk_render
