/*
 * Makes the three depth-of-field passes as closures that record one draw each when they run. Data
 * flows through graph resources: the prefilter writes the prefiltered target, the gather reads it
 * and writes the far and near fields, and the composite reads both and writes the output. The
 * passes share one bind group layout and differ in pipeline, targets and the two field views. Each
 * closure keeps a pointer to the stack, which must outlive it and hold its depth-of-field objects
 * by the time it runs.
 */
#include "framework/gpu_render/post_dof/dof_passes.h"

#include <vector>

#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/resource_helpers.h"

namespace vesk_render {
namespace dof_passes_file {

const vesk_gpu::TextureViewHandle& dof_view(PassContext& context, std::uint32_t resource) {
  return graph_bound_resource(context.resources, resource).view;
}

void dof_draw(ScenePostStack& stack, PassContext& context, std::string_view label, const DofPassInputs& inputs,
              const DofFieldBindings& fields, const vesk_gpu::RenderPipelineHandle& pipeline,
              std::span<const vesk_gpu::TextureViewHandle> targets) {
  const PostDofObjects& dof = *stack.objects.depth_of_field;
  const vesk_gpu::BindEntry entries[] = {{0, dof_view(context, inputs.scene)},
                                         {1, dof_view(context, inputs.depth)},
                                         {2, vesk_gpu::BufferRange{dof.buffer}},
                                         {3, stack.objects.sampler},
                                         {4, fields.field},
                                         {5, fields.near_field}};
  // Made anew for each draw, from the views the graph has bound at that moment.
  const vesk_gpu::BindGroupHandle group =
      create_bind_group_from_entries(context.device, "dof", dof.layout.handle, entries);
  std::vector<vesk_gpu::ColorAttachment> colours;
  for (const vesk_gpu::TextureViewHandle& target : targets) colours.push_back({.view = target, .clear = std::nullopt});
  vesk_gpu::RenderPass pass = begin_render_pass_labelled(context.encoder, label, colours, {});
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  // No vertex buffer is set, so the vertex shader has to derive the three corners from the vertex
  // index.
  pass.draw(3);
}

}  // namespace dof_passes_file

using namespace dof_passes_file;

// Fills both field slots for a step, since the shared layout needs a view in each even where the
// step has no input for it. The placeholder also keeps a pass from sampling its own target: step 1
// gets {prefiltered, placeholder} because the near field is being written then.
DofFieldBindings dof_field_bindings(const ScenePostStack& stack, std::uint32_t step,
                                    const vesk_gpu::TextureViewHandle& prefiltered,
                                    const vesk_gpu::TextureViewHandle& far_field,
                                    const vesk_gpu::TextureViewHandle& near_field) {
  const vesk_gpu::TextureViewHandle& placeholder = stack.objects.bloom_off.view;
  if (step == 0) return {placeholder, placeholder};
  if (step == 1) return {prefiltered, placeholder};
  return {far_field, near_field};
}

PassBody dof_prefilter_body(ScenePostStack& stack, bool half_resolution, const DofPassInputs& inputs) {
  // The inputs are copied as resource indices and resolved to views only when the pass runs; the
  // flag picks the pipeline and leaves the target as the graph made it.
  return [stack = &stack, half_resolution, inputs](PassContext& context) {
    const PostDofObjects& dof = *stack->objects.depth_of_field;
    const vesk_gpu::TextureViewHandle targets[] = {dof_view(context, inputs.prefiltered)};
    dof_draw(*stack, context, "dof-prefilter", inputs, dof_field_bindings(*stack, 0, {}, {}, {}),
             half_resolution ? dof.prefilter_half : dof.prefilter_full, targets);
  };
}

PassBody dof_gather_body(ScenePostStack& stack, const DofPassInputs& inputs) {
  return [stack = &stack, inputs](PassContext& context) {
    // The order sets the attachment index, far field 0 and near field 1, and must match the
    // outputs of the gather shader.
    const vesk_gpu::TextureViewHandle targets[] = {dof_view(context, inputs.far_field), dof_view(context, inputs.near_field)};
    dof_draw(*stack, context, "dof-gather", inputs,
             dof_field_bindings(*stack, 1, dof_view(context, inputs.prefiltered), {}, {}),
             stack->objects.depth_of_field->gather, targets);
  };
}

PassBody dof_composite_body(ScenePostStack& stack, const DofPassInputs& inputs) {
  return [stack = &stack, inputs](PassContext& context) {
    const vesk_gpu::TextureViewHandle targets[] = {dof_view(context, inputs.output)};
    dof_draw(*stack, context, "dof-composite", inputs,
             dof_field_bindings(*stack, 2, {}, dof_view(context, inputs.far_field), dof_view(context, inputs.near_field)),
             stack->objects.depth_of_field->composite, targets);
  };
}

}  // namespace vesk_render
