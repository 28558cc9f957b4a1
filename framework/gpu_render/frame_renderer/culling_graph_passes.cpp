/*
 * Records the depth prepass and, when GPU culling is on, the compute work around it. At execution
 * the body gathers the frame's facts from the scene pass, prepass_steps turns them into an ordered
 * list, and a switch records each step into one command encoder. The steps hand data on through
 * shared GPU objects: the cull dispatches work on the buffers of their phase, the depth draws fill
 * the depth texture, and the pyramid built from it feeds the next test. The order of the list is
 * therefore part of the algorithm.
 */
#include "framework/gpu_render/frame_renderer/culling_graph_passes.h"

#include <array>
#include <memory>
#include <utility>

#include "framework/gpu_render/gpu_culling/occlusion_counters.h"
#include "framework/gpu_render/gpu_culling/occlusion_cull.h"
#include "framework/gpu_render/growable_buffer.h"
#include "framework/gpu_render/render_bundle/bundle_cache.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/scene_pass/scene_draw.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"
#include "framework/gpu_render/screen_space/depth_pyramid_build.h"

namespace vesk_render {
namespace culling_graph_passes_detail {

struct PrepassViews {
  vesk_gpu::TextureViewHandle depth;
  std::optional<vesk_gpu::TextureViewHandle> motion;
};

// Culling needs the builder (the pyramid is filled between the phases), this frame's target and
// at least one candidate.
PrepassFacts prepass_facts_of(const ScenePass& pass) {
  // `culling` implies that `pass.culling` and the frame's pyramid exist, and the cull and counter
  // steps dereference both without checking again. `two_phase` alone does not: it can hold in a
  // frame without candidates or without a pyramid.
  const OcclusionSetup& setup = pass.culling_frame.occlusion.setup;
  const bool builder = pass.screen_space && pass.screen_space->pyramid && pass.culling_frame.pyramid;
  PrepassFacts facts;
  facts.pyramid_builder = builder;
  facts.two_phase = pass.frame_lists.gpu_culling && pass.culling.has_value();
  facts.culling = facts.two_phase && builder && setup.active && setup.candidate_count > 0;
  facts.sorted_draws = setup.sorted[0].pipelines > 0 || setup.sorted[1].pipelines > 0;
  facts.counters = setup.batch_count > 0;
  return facts;
}

// "occlusion-cull" over the phase's buffers (index 0 the first phase), through the bind cache:
// an unchanged set of buffers finds last frame's group.
vesk_gpu::BindGroupHandle occlusion_cull_group(ScenePass& pass, const vesk_gpu::Device& device,
                                               std::size_t phase) {
  // The phases share the candidates, the tables and the pyramid, but have their own uniforms,
  // arguments and rows. Binding numbers must match `o.layout`.
  OcclusionCullingObjects& o = pass.culling->occlusion;
  const auto whole = [](const GrowableBuffer& buffer) {
    return BindRequestResource{vesk_gpu::BufferRange{buffer.buffer(), 0, buffer.size()}};
  };
  const BindRequestEntry entries[] = {
      {0, whole(o.uniforms[phase])},
      {1, whole(o.candidates)},
      {2, whole(o.args[phase])},
      {3, whole(o.table)},
      {4, whole(o.prev_table)},
      {5, whole(o.rows[phase])},
      {6, whole(o.prev_rows[phase])},
      {7, BindRequestResource{pass.culling_frame.pyramid->all_mips}},
      {8, whole(o.skinned_table)},
      {9, whole(o.skinned_rows[phase])},
  };
  return pass.bind_cache.get_or_create(device, "occlusion-cull", o.layout, entries);
}

// The group must fit the pipeline passed with it; the cull and rank pipelines are both run with
// the first phase's group.
void occlusion_dispatch(vesk_gpu::CommandEncoder& encoder, std::string_view label,
                        const vesk_gpu::ComputePipelineHandle& pipeline, const vesk_gpu::BindGroupHandle& group,
                        std::uint32_t candidates) {
  vesk_gpu::ComputePass compute = encoder.begin_compute_pass(label);
  compute.set_pipeline(pipeline);
  compute.set_bind_group(0, group);
  compute.dispatch(occlusion_cull_workgroups(candidates));
}

// Both phases' batch records into a free readback slot, mapped once the frame is submitted.
void occlusion_counter_copies(ScenePass& pass, const vesk_gpu::Device& device, vesk_gpu::CommandEncoder& encoder) {
  OcclusionCullingObjects& o = pass.culling->occlusion;
  const OcclusionSetup& setup = pass.culling_frame.occlusion.setup;
  const std::uint32_t batches = setup.batch_count;
  std::optional<OcclusionCounterSlot> slot = take_counter_slot(*o.counters, device, batches);
  if (!slot) return;
  // The slot holds the first phase's records and then the second's. With 3 batches the second half
  // starts at 3 * indirect_draw_size, and the readback gets `phase_bytes` to find it.
  const std::uint64_t phase_bytes = indirect_draw_size * batches;
  encoder.copy_buffer_to_buffer(o.args[0].buffer(), 0, slot->buffer, 0, phase_bytes);
  encoder.copy_buffer_to_buffer(o.args[1].buffer(), 0, slot->buffer, phase_bytes, phase_bytes);
  // Only the shaded batches are the frame's draws; outlines draw the same instances again.
  auto selection = std::make_shared<std::vector<bool>>();
  for (std::uint32_t b = 0; b < batches; ++b) selection->push_back(setup.draw_flags[b] != 0);
  auto readback = std::make_unique<CullCounterReadback>(CullCounterReadback::Parts{
      .in_flight = slot->in_use,
      .buffer = slot->buffer,
      .phase_bytes = phase_bytes,
      .batch_count = batches,
      .selection = std::move(selection),
      .passed_along = setup.candidate_count,
      .stats = o.counters->stats,
      .totals = nullptr});
  // The lock covers only the append. The entry waits in `pending` until a later prepass body calls
  // start_counter_readbacks, after this frame's copies were submitted.
  std::lock_guard lock(o.counters->mutex);
  o.counters->pending.push_back({std::move(readback), slot->buffer, phase_bytes});
}

// Phase 0 clears depth and motion, while phase 1 loads both and adds to them. Running phase 1
// first would lose its draws to the clear.
void prepass_depth(ScenePass& pass, PassContext& ctx, const PrepassViews& views, const PrepassTargets& targets,
                   std::uint32_t phase, bool culled_draws) {
  const bool early = phase == 0;
  std::vector<vesk_gpu::ColorAttachment> colours;
  // Describes the same attachments as the render pass below, for the bundle cache: a bundle can
  // only be replayed in a pass with matching formats and sample count. A change to one must be
  // made to the other.
  PassAttachments attachments{.colors = {}, .depth = targets.depth_format, .sample_count = 1};
  if (views.motion) {
    colours.push_back({.view = *views.motion,
                       .clear = early ? std::optional(vesk_gpu::ClearColor{0, 0, 0, 0}) : std::nullopt});
    attachments.colors.push_back(vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rg16_float});
  }
  vesk_gpu::RenderPass rp = begin_render_pass_labelled(
      ctx.encoder, "prepass", colours,
      vesk_gpu::DepthAttachment{.view = views.depth, .clear = early ? std::optional(1.0f) : std::nullopt,
                                .store = true});
  // With two phases but no culling there is nothing left to draw late. The pass has begun by then
  // and just keeps the loaded contents.
  if (!early && !culled_draws) return;
  SceneDrawSources sources = scene_draw_sources(pass);
  const bool motion = views.motion.has_value();
  // Captures `sources` by reference, so it may only be called before this function returns.
  auto record = [&sources, phase, motion](DrawSink& sink) {
    record_prepass_draws(PrepassRecording{.sources = sources, .phase = phase, .motion = motion}, sink);
  };
  // Indexed by motion, then phase: motion in phase 1 gives "prepass-motion-late". Separate keys
  // keep bundles with different attachments or draws from replacing each other.
  static constexpr std::array<std::array<std::string_view, 2>, 2> keys{
      {{"prepass", "prepass-late"}, {"prepass-motion", "prepass-motion-late"}}};
  pass.bundles.draw(keys[motion ? 1 : 0][phase], ctx.device, attachments, rp, record);
}

}  // namespace culling_graph_passes_detail

// Rounds up, so a partly filled last group is still dispatched: 64 candidates give 1 group, 65
// give 2 and 0 gives 0.
std::uint32_t occlusion_cull_workgroups(std::uint32_t candidates) { return (candidates + 63) / 64; }

std::uint32_t record_prepass_pyramid(const ScenePass& pass, const vesk_gpu::Device& device,
                                     vesk_gpu::CommandEncoder& encoder, const vesk_gpu::TextureViewHandle& depth) {
  if (!pass.screen_space || !pass.screen_space->pyramid || !pass.culling_frame.pyramid) return 0;
  return build_depth_pyramid(*pass.screen_space->pyramid, &*pass.culling_frame.pyramid, device, encoder, depth);
}

// With all facts set the order is early_cull, rank, early_depth, pyramid, late_cull, counters,
// late_depth, final_pyramid. With only `two_phase` it is early_depth, late_depth, and with none
// just early_depth.
std::vector<PrepassStep> prepass_steps(const PrepassFacts& facts) {
  std::vector<PrepassStep> steps;
  if (facts.culling) {
    steps.push_back(PrepassStep::early_cull);
    if (facts.sorted_draws) steps.push_back(PrepassStep::rank);
  }
  steps.push_back(PrepassStep::early_depth);
  if (facts.two_phase) {
    // Must sit between the early depth and the late cull: the second phase tests against this
    // frame's depth and not the pyramid left by the last frame.
    if (facts.pyramid_builder) steps.push_back(PrepassStep::pyramid);
    if (facts.culling) {
      steps.push_back(PrepassStep::late_cull);
      if (facts.counters) steps.push_back(PrepassStep::counters);
    }
    steps.push_back(PrepassStep::late_depth);
  }
  // Comes after the last depth draws, so the pyramid kept for the next frame also includes what
  // the late phase drew.
  if (facts.pyramid_builder) steps.push_back(PrepassStep::final_pyramid);
  return steps;
}

// The facts are read when the body runs and not when it is created, so the scene pass must be up
// to date, and still alive, at execution.
PassBody scene_prepass_body(ScenePass& pass, const PrepassTargets& targets) {
  return [&pass, targets](PassContext& ctx) {
    namespace d = culling_graph_passes_detail;
    d::PrepassViews views{.depth = graph_bound_resource(ctx.resources, targets.depth).view, .motion = std::nullopt};
    if (targets.motion) views.motion = graph_bound_resource(ctx.resources, *targets.motion).view;
    const PrepassFacts facts = d::prepass_facts_of(pass);
    // Earlier frames' counter copies were submitted by now: their mappings may start.
    if (pass.culling) start_counter_readbacks(*pass.culling->occlusion.counters);
    const std::uint32_t candidates = pass.culling_frame.occlusion.setup.candidate_count;
    // Filled by early_cull and used again by rank. prepass_steps emits rank only directly after
    // early_cull, so the group is set by then.
    vesk_gpu::BindGroupHandle group;
    for (const PrepassStep step : prepass_steps(facts)) {
      switch (step) {
        case PrepassStep::early_cull:
          group = d::occlusion_cull_group(pass, ctx.device, 0);
          d::occlusion_dispatch(ctx.encoder, "occlusion-cull", pass.culling->occlusion.cull_main, group, candidates);
          break;
        case PrepassStep::rank:
          d::occlusion_dispatch(ctx.encoder, "sorted-rank", pass.culling->occlusion.rank_main, group, candidates);
          break;
        case PrepassStep::early_depth: d::prepass_depth(pass, ctx, views, targets, 0, facts.culling); break;
        case PrepassStep::pyramid:
        // Both steps build into the same pyramid target, so the final build replaces the one the
        // late cull tested.
        case PrepassStep::final_pyramid: record_prepass_pyramid(pass, ctx.device, ctx.encoder, views.depth); break;
        case PrepassStep::late_cull:
          d::occlusion_dispatch(ctx.encoder, "occlusion-cull", pass.culling->occlusion.cull_main,
                                d::occlusion_cull_group(pass, ctx.device, 1), candidates);
          break;
        // Copies the arguments of both phases, so it has to follow the late cull's dispatch.
        case PrepassStep::counters: d::occlusion_counter_copies(pass, ctx.device, ctx.encoder); break;
        case PrepassStep::late_depth: d::prepass_depth(pass, ctx, views, targets, 1, facts.culling); break;
      }
    }
  };
}

}  // namespace vesk_render
