/*
 * Records one motion blur step as a full-screen draw. The steps share one bind group layout and
 * one uniform buffer, so a step differs just in its label, its pipeline and the graph resources it
 * is given, which are looked up when the graph runs the body.
 */
#include "framework/gpu_render/post_motion_blur/motion_blur_passes.h"

#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/resource_helpers.h"

namespace vesk_render {

std::string_view motion_blur_step_label(MotionBlurStep step) {
  switch (step) {
    case MotionBlurStep::row_max:
      return "motion-row-max";
    case MotionBlurStep::tile_max:
      return "motion-tile-max";
    case MotionBlurStep::neighbor_max:
      return "motion-neighbor-max";
    case MotionBlurStep::reconstruct:
      break;
  }
  return "motion-reconstruct";
}

PassBody motion_blur_step_body(ScenePostStack& stack, MotionBlurStep step, const MotionBlurStepInputs& inputs) {
  return [stack = &stack, step, inputs](PassContext& context) {
    // The optional is dereferenced unchecked: add this body only when the stack was built with
    // motion blur, which needs an rgba16_float scene format.
    const PostMotionBlurObjects& blur = *stack->objects.motion_blur;
    const auto view = [&](std::uint32_t resource) -> const vesk_gpu::TextureViewHandle& {
      return graph_bound_resource(context.resources, resource).view;
    };
    const BindRequestEntry entries[] = {
        {0, view(inputs.input)},
        {1, view(inputs.motion)},
        {2, view(inputs.depth)},
        {3, stack->objects.sampler},
        {4, vesk_gpu::BufferRange{blur.buffer}},
        {5, inputs.neighbors ? view(*inputs.neighbors) : stack->objects.bloom_off.view}};
    const std::string_view label = motion_blur_step_label(step);
    const vesk_gpu::BindGroupHandle group =
        stack->state.motion_blur_cache.get_or_create(context.device, label, blur.layout, entries);
    const vesk_gpu::ColorAttachment colours[] = {{.view = view(inputs.output), .clear = std::nullopt}};
    vesk_gpu::RenderPass pass = begin_render_pass_labelled(context.encoder, label, colours, {});
    // Indexed by the numeric value of the step, so the order must follow MotionBlurStep: row_max
    // (0) picks tile and tile_max (1) picks column.
    const vesk_gpu::RenderPipelineHandle* pipelines[] = {&blur.tile, &blur.column, &blur.neighbor, &blur.reconstruct};
    pass.set_pipeline(*pipelines[static_cast<std::uint32_t>(step)]);
    pass.set_bind_group(0, group);
    pass.draw(3);
  };
}

}  // namespace vesk_render
