/*
 * Builds the callbacks for the three upscaler passes, which differ only in their bindings,
 * pipeline and target and share one draw helper. Prepare feeds accumulate, and accumulate feeds
 * sharpen, linked by graph resource indices that are turned into views when a callback runs. Each
 * callback keeps the stack's address, so the stack must outlive the graph's execution.
 */
#include "framework/gpu_render/post_upscale/upscale_passes.h"

#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/resource_helpers.h"

namespace vesk_render {
namespace upscale_passes_file {

const vesk_gpu::TextureViewHandle& upscale_view(PassContext& context, std::uint32_t resource) {
  return graph_bound_resource(context.resources, resource).view;
}

// One full-screen pass with a bind group made for it; the target is loaded, every pixel written.
void upscale_draw(PassContext& context, std::string_view label, const BindLayout& layout,
                  std::span<const vesk_gpu::BindEntry> entries, const vesk_gpu::RenderPipelineHandle& pipeline,
                  const vesk_gpu::TextureViewHandle& target) {
  // The views can differ from frame to frame as the history pairs swap, so the group is made from
  // what the graph has bound now.
  const vesk_gpu::BindGroupHandle group = create_bind_group_from_entries(context.device, label, layout.handle, entries);
  const vesk_gpu::ColorAttachment colours[] = {{.view = target, .clear = std::nullopt}};
  vesk_gpu::RenderPass pass = begin_render_pass_labelled(context.encoder, label, colours, {});
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  pass.draw(3);
}

}  // namespace upscale_passes_file

using namespace upscale_passes_file;

PassBody upscale_prepare_body(ScenePostStack& stack, const UpscalePrepareInputs& inputs) {
  return [stack = &stack, inputs](PassContext& context) {
    // The upscaler objects are optional in the stack and must exist by the time this runs, as they
    // are dereferenced without a test.
    const PostUpscalerObjects& u = *stack->objects.upscaler;
    // Slot numbers follow the single binding list shared by all three shader stages, so each pass
    // binds just the slots its stage uses. The previous prepared texture must differ from the
    // target, since a pass cannot sample what it renders to.
    const vesk_gpu::BindEntry entries[] = {{0, upscale_view(context, inputs.depth)},
                                           {1, upscale_view(context, inputs.motion)},
                                           {2, upscale_view(context, inputs.prepared_previous)},
                                           {7, vesk_gpu::BufferRange{u.buffer}}};
    upscale_draw(context, "upscale-prepare", u.prepare_layout, entries, u.prepare,
                 upscale_view(context, inputs.prepared));
  };
}

PassBody upscale_accumulate_body(ScenePostStack& stack, const UpscaleAccumulateInputs& inputs) {
  return [stack = &stack, inputs](PassContext& context) {
    const PostUpscalerObjects& u = *stack->objects.upscaler;
    // Slot 5 takes the texture prepared in this frame, while slot 4 takes last frame's history, so
    // prepare must already have run.
    const vesk_gpu::BindEntry entries[] = {{3, upscale_view(context, inputs.scene_color)},
                                           {4, upscale_view(context, inputs.history_previous)},
                                           {5, upscale_view(context, inputs.prepared)},
                                           {6, stack->objects.sampler},
                                           {7, vesk_gpu::BufferRange{u.buffer}}};
    upscale_draw(context, "upscale", u.accumulate_layout, entries, u.accumulate,
                 upscale_view(context, inputs.history));
  };
}

PassBody upscale_sharpen_body(ScenePostStack& stack, std::uint32_t history, std::uint32_t upscaled) {
  return [stack = &stack, history, upscaled](PassContext& context) {
    const PostUpscalerObjects& u = *stack->objects.upscaler;
    // Entries are matched by slot number, not by place in the array. The sharpened image goes to
    // its own target, so sharpening does not build up in the history from frame to frame.
    const vesk_gpu::BindEntry entries[] = {{8, upscale_view(context, history)}, {7, vesk_gpu::BufferRange{u.buffer}}};
    upscale_draw(context, "upscale-sharpen", u.sharpen_layout, entries, u.sharpen, upscale_view(context, upscaled));
  };
}

}  // namespace vesk_render
