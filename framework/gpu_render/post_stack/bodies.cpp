/*
 * Turns post effects into closures that the render graph runs later. A closure resolves its graph
 * resource numbers to views at run time, fetches a bind group from the stack's cache, opens a pass
 * and draws one full-screen triangle; exposure dispatches compute work instead, and bloom chains
 * several passes over the mips of one texture. Pipelines, layouts and buffers come from the
 * stack's objects, so these must be built before a body runs.
 */
#include "framework/gpu_render/post_stack/bodies.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/resource_helpers.h"

namespace vesk_render {
namespace post_bodies_file {

using vesk_gpu::BufferRange;

const vesk_gpu::TextureViewHandle& view_of(PassContext& context, std::uint32_t resource) {
  return graph_bound_resource(context.resources, resource).view;
}

// The pipeline must match the layout the group was made with. Three vertices and no vertex buffer
// are enough because the vertex stage builds the covering triangle itself.
void draw_fullscreen(vesk_gpu::RenderPass& pass, const vesk_gpu::RenderPipelineHandle& pipeline,
                     const vesk_gpu::BindGroupHandle& group) {
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  pass.draw(3);
}

}  // namespace post_bodies_file

using namespace post_bodies_file;

const vesk_gpu::TextureViewHandle& bloom_mip_view(const GraphResources& resources, std::uint32_t resource,
                                                  std::uint32_t level) {
  const ResourceView& view = graph_bound_resource(resources, resource);
  // A texture without per-mip views still serves level 0 through its whole view; a higher level on
  // it falls into the abort below.
  if (view.mip_views.empty() && level == 0) return view.view;
  if (level >= view.mip_views.size()) {
    std::fprintf(stderr, "vesk_render::post_stack: bloom level %u of %zu; ask for a level the texture has\n", level,
                 view.mip_views.size());
    std::abort();
  }
  return view.mip_views[level];
}

void bloom_step(ScenePostStack& stack, PassContext& context, const vesk_gpu::TextureViewHandle& source,
                const vesk_gpu::TextureViewHandle& destination, const vesk_gpu::RenderPipelineHandle& pipeline,
                std::uint32_t step, bool clear) {
  const PostBloomObjects& bloom = stack.objects.bloom;
  // The range covers one slot, not the whole buffer. The dynamic offset moves that window, so
  // steps with the same views can share a cached group.
  const BindRequestEntry entries[] = {
      {0, source}, {1, stack.objects.sampler}, {2, BufferRange{bloom.buffer, 0, kBloomSlotBytes}}};
  const vesk_gpu::BindGroupHandle group =
      stack.state.bind_cache.get_or_create(context.device, "bloom", bloom.layout, entries);
  const vesk_gpu::ColorAttachment colours[] = {
      {.view = destination, .clear = clear ? std::optional(vesk_gpu::ClearColor{0, 0, 0, 1}) : std::nullopt}};
  vesk_gpu::RenderPass pass = begin_render_pass_labelled(context.encoder, "bloom", colours, {});
  pass.set_pipeline(pipeline);
  // With a stride of 256, step 3 reads its uniforms at byte 768. The offset has to be a multiple
  // of the device's uniform alignment, which the stride already is.
  const std::uint32_t offsets[] = {step * bloom.slot_stride};
  pass.set_bind_group(0, group, offsets);
  pass.draw(3);
}

PassBody taa_body(ScenePostStack& stack, const TaaBodyInputs& inputs) {
  return [stack = &stack, inputs](PassContext& context) {
    const PostStackObjects& o = stack->objects;
    // The layer variant needs both resources; with just one of them set the plain variant runs.
    // This flag must pick the layout, the entries, the attachments and the pipeline alike, since
    // they have to agree.
    const bool layers = inputs.layer_ids.has_value() && inputs.image.has_value();
    std::vector<BindRequestEntry> entries = {{0, view_of(context, inputs.current)},
                                             {1, view_of(context, inputs.history_previous)},
                                             {2, view_of(context, inputs.motion)},
                                             {3, view_of(context, inputs.depth)},
                                             {4, o.sampler},
                                             {5, BufferRange{o.taa.buffer}}};
    if (layers) entries.push_back({6, view_of(context, *inputs.layer_ids)});
    const vesk_gpu::BindGroupHandle group = stack->state.bind_cache.get_or_create(
        context.device, "taa", layers ? o.taa.layers_layout : o.taa.layout, entries);
    std::vector<vesk_gpu::ColorAttachment> colours;
    // The image takes attachment 0 and pushes the history to attachment 1, matching the two colour
    // targets of the layers pipeline. In the plain variant the history is attachment 0.
    if (layers) colours.push_back({.view = view_of(context, *inputs.image), .clear = std::nullopt});
    colours.push_back({.view = view_of(context, inputs.history), .clear = std::nullopt});
    vesk_gpu::RenderPass pass = begin_render_pass_labelled(context.encoder, "taa", colours, {});
    // Both pipelines are optional and exist only for an rgba16_float scene, so this body must not
    // be added for other formats.
    draw_fullscreen(pass, layers ? *o.taa.layers_pipeline : *o.taa.pipeline, group);
  };
}

PassBody bloom_body(ScenePostStack& stack, std::uint32_t source, std::uint32_t bloom, std::uint32_t mips) {
  return [stack = &stack, source, bloom, mips](PassContext& context) {
    // Besides having nothing to draw, zero mips would make mips − 1 wrap around in the upsample
    // loop.
    if (mips == 0) return;
    const PostBloomObjects& objects = stack->objects.bloom;
    const vesk_gpu::TextureViewHandle source_view = view_of(context, source);
    bloom_step(*stack, context, source_view, bloom_mip_view(context.resources, bloom, 0), objects.prefilter, 0, true);
    for (std::uint32_t j = 1; j < mips; ++j) {
      bloom_step(*stack, context, bloom_mip_view(context.resources, bloom, j - 1),
                 bloom_mip_view(context.resources, bloom, j), objects.downsample, j, true);
    }
    // Upsamples take the ring entries after the downsamples. With 4 mips, entries 0 to 3 go down
    // and 4 to 6 come back up, so a chain uses 2 × mips − 1 slots.
    std::uint32_t entry = mips;
    // Each upsample blends onto what the downsample left in level k − 1, hence no clear. The loop
    // stops at k = 1, so the unsigned counter does not pass zero, and a single mip skips it.
    for (std::uint32_t k = mips - 1; k >= 1; --k) {
      bloom_step(*stack, context, bloom_mip_view(context.resources, bloom, k),
                 bloom_mip_view(context.resources, bloom, k - 1), objects.upsample, entry++, false);
    }
  };
}

PassBody exposure_body(ScenePostStack& stack, std::uint32_t scene, std::uint32_t width, std::uint32_t height) {
  return [stack = &stack, scene, width, height](PassContext& context) {
    const PostExposureObjects& exposure = *stack->objects.exposure;
    const BindRequestEntry entries[] = {{0, view_of(context, scene)},
                                        {1, BufferRange{exposure.params}},
                                        {2, BufferRange{exposure.bins}},
                                        {3, BufferRange{exposure.state}}};
    const vesk_gpu::BindGroupHandle group =
        stack->state.bind_cache.get_or_create(context.device, "exposure", exposure.layout, entries);
    vesk_gpu::ComputePass pass = context.encoder.begin_compute_pass("exposure");
    pass.set_bind_group(0, group);
    pass.set_pipeline(exposure.histogram);
    // Rounded up so that partial 16-pixel blocks at the edges are counted: 1920 × 1080 gives 120 ×
    // 68 groups.
    pass.dispatch((width + 15) / 16, (height + 15) / 16, 1);
    // Adapt runs after the histogram in the same pass with the same bind group; WebGPU makes the
    // storage writes of one dispatch visible to the next.
    pass.set_pipeline(exposure.adapt);
    pass.dispatch(1, 1, 1);
  };
}

PassBody tonemap_body(ScenePostStack& stack, const TonemapBodyInputs& inputs) {
  // The LUT view is copied when the body is added, so replacing the stack's LUT afterwards does
  // not affect this pass. The other objects are read when it runs.
  return [stack = &stack, inputs, lut = stack.state.lut.view](PassContext& context) {
    const PostStackObjects& o = stack->objects;
    // Auto exposure needs the request and the compute-built objects; lacking either, the pass
    // falls back to the layout without binding 5.
    const bool exposure = inputs.exposure && o.tonemap_auto_layout && o.exposure;
    std::vector<BindRequestEntry> entries = {{0, view_of(context, inputs.scene)},
                                             {1, o.sampler},
                                             {2, BufferRange{o.tonemap_buffer}},
                                             {3, inputs.bloom ? view_of(context, *inputs.bloom) : o.bloom_off.view},
                                             {4, lut}};
    if (exposure) entries.push_back({5, BufferRange{o.exposure->state}});
    const vesk_gpu::BindGroupHandle group = stack->state.bind_cache.get_or_create(
        context.device, "tonemap", exposure ? *o.tonemap_auto_layout : o.tonemap_layout, entries);
    // A curve the set does not know resolves as clamp-only rather than failing the frame.
    auto it = o.tonemap_pipelines.find(ToneMapKey{inputs.curve, exposure});
    // The result is dereferenced without a further check, so curve 0 must stay registered for both
    // exposure settings.
    if (it == o.tonemap_pipelines.end()) it = o.tonemap_pipelines.find(ToneMapKey{0, exposure});
    const vesk_gpu::ColorAttachment colours[] = {
        {.view = view_of(context, inputs.output), .clear = vesk_gpu::ClearColor{0, 0, 0, 1}}};
    vesk_gpu::RenderPass pass = begin_render_pass_labelled(context.encoder, "tonemap", colours, {});
    draw_fullscreen(pass, it->second, group);
  };
}

PassBody fxaa_body(ScenePostStack& stack, std::uint32_t input, std::uint32_t output) {
  return [stack = &stack, input, output](PassContext& context) {
    const PostStackObjects& o = stack->objects;
    const BindRequestEntry entries[] = {{0, view_of(context, input)}, {1, o.sampler}};
    const vesk_gpu::BindGroupHandle group =
        stack->state.bind_cache.get_or_create(context.device, "fxaa", o.fxaa_layout, entries);
    const vesk_gpu::ColorAttachment colours[] = {
        {.view = view_of(context, output), .clear = vesk_gpu::ClearColor{0, 0, 0, 1}}};
    vesk_gpu::RenderPass pass = begin_render_pass_labelled(context.encoder, "fxaa", colours, {});
    draw_fullscreen(pass, o.fxaa, group);
  };
}

}  // namespace vesk_render
