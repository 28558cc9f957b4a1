/*
 * Builds render-graph callbacks that each draw one direction of the blur, looking up their texture
 * views and making their bind group only when the graph runs them.
 */
#include "framework/gpu_render/post_tilt_shift/tilt_shift_passes.h"

#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/resource_helpers.h"

namespace vesk_render {

PassBody tilt_shift_body(ScenePostStack& stack, bool vertical, std::uint32_t input, std::uint32_t output) {
  // The stack is captured by address, so it must outlive the graph's execution.
  return [stack = &stack, vertical, input, output](PassContext& context) {
    const PostTiltShiftObjects& t = stack->objects.tilt_shift;
    const vesk_gpu::BindEntry entries[] = {{0, graph_bound_resource(context.resources, input).view},
                                           {1, vesk_gpu::BufferRange{t.buffer}},
                                           {2, stack->objects.sampler}};
    const vesk_gpu::BindGroupHandle group =
        create_bind_group_from_entries(context.device, "tilt-shift", t.layout.handle, entries);
    const std::string_view label = vertical ? "tilt-shift-vertical" : "tilt-shift-horizontal";
    // Nothing is cleared, because the three-vertex draw covers the whole target.
    const vesk_gpu::ColorAttachment colours[] = {
        {.view = graph_bound_resource(context.resources, output).view, .clear = std::nullopt}};
    vesk_gpu::RenderPass pass = begin_render_pass_labelled(context.encoder, label, colours, {});
    // Only the vertical pipeline's shader changes saturation, so it has to run second or the
    // change would be blurred too.
    pass.set_pipeline(vertical ? t.vertical : t.horizontal);
    pass.set_bind_group(0, group);
    pass.draw(3);
  };
}

}  // namespace vesk_render
