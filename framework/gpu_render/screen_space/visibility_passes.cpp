/*
 * Builds the callbacks that record the two ambient visibility passes, raw march and denoise. Each
 * callback resolves its graph resource indices to views when the pass runs, lists them at the
 * binding numbers of the shared shader, and hands them to one helper that fetches a cached bind
 * group and draws a fullscreen triangle. The denoise pass reads what the raw pass wrote, so it has
 * to run after it.
 */
#include "framework/gpu_render/screen_space/visibility_passes.h"

#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/resource_helpers.h"

namespace vesk_render {
namespace visibility_passes_file {

void visibility_draw(ScenePostStack& stack, PassContext& context, std::string_view label, const BindLayout& layout,
                     std::span<const BindRequestEntry> entries, const vesk_gpu::RenderPipelineHandle& pipeline,
                     const vesk_gpu::TextureViewHandle& target) {
  // The cache supplies the group for this label, layout and entries, so the label names both the
  // bind group request and the render pass.
  const vesk_gpu::BindGroupHandle group =
      stack.state.ambient_occlusion_cache.get_or_create(context.device, label, layout, entries);
  // Cleared to white: a texel the triangle would miss reads as fully open.
  const vesk_gpu::ColorAttachment colours[] = {
      {.view = target, .clear = vesk_gpu::ClearColor{1.0f, 1.0f, 1.0f, 1.0f}, .store = true}};
  vesk_gpu::RenderPass pass = begin_render_pass_labelled(context.encoder, label, colours, {});
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  // No vertex buffer is set: the vertex stage has to make the three corners from the vertex index.
  pass.draw(3);
}

}  // namespace visibility_passes_file

using namespace visibility_passes_file;

// The callback holds a pointer to `stack` and copies of the indices, so the stack must outlive it.
// `objects.visibility` is dereferenced without a check when the pass runs and must be set by then.
PassBody visibility_body(ScenePostStack& stack, std::uint32_t depth, std::optional<std::uint32_t> history,
                         std::uint32_t raw) {
  return [stack = &stack, depth, history, raw](PassContext& context) {
    const PostVisibilityObjects& v = *stack->objects.visibility;
    // Binding 2 is left out because it is the raw texture, which only the denoise entry point
    // reads. Binding 3 is filled even without a history, since the layout needs a view there.
    const BindRequestEntry entries[] = {
        {0, graph_bound_resource(context.resources, depth).view},
        {1, vesk_gpu::BufferRange{v.buffer}},
        {3, history ? graph_bound_resource(context.resources, *history).view : stack->objects.bloom_off.view}};
    visibility_draw(*stack, context, "visibility", v.layout, entries, v.visibility,
                    graph_bound_resource(context.resources, raw).view);
  };
}

// Same lifetime rule as `visibility_body`. `raw` and `output` must be different textures, as one
// pass cannot sample the texture it renders to.
PassBody visibility_denoise_body(ScenePostStack& stack, std::uint32_t depth, std::uint32_t raw,
                                 std::uint32_t output) {
  return [stack = &stack, depth, raw, output](PassContext& context) {
    const PostVisibilityObjects& v = *stack->objects.visibility;
    // Binding 3, the history, is left out: the filter works on the raw terms and the depth alone.
    const BindRequestEntry entries[] = {{0, graph_bound_resource(context.resources, depth).view},
                                        {1, vesk_gpu::BufferRange{v.buffer}},
                                        {2, graph_bound_resource(context.resources, raw).view}};
    visibility_draw(*stack, context, "visibility-denoise", v.denoise_layout, entries, v.denoise,
                    graph_bound_resource(context.resources, output).view);
  };
}

}  // namespace vesk_render
