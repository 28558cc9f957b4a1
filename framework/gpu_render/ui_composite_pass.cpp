/*
 * Places a paint layer on a frame target by adding one pass to the render graph, and computes the
 * rectangle used for the overlay image. The pipeline is chosen while the graph is being built, but
 * the bind group, target view and drawing commands wait until the pass body runs.
 */
#include "framework/gpu_render/ui_composite_pass.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/resource_helpers.h"

namespace vesk_render {

UiCompositePlacement overlay_placement(std::uint32_t width, std::uint32_t height) {
  // Integer division steps the size: 1080 rows give k = 2 and a rectangle from (8, 8) to (488,
  // 332) if the frame is wide enough, while 2160 rows or more stay at 4.
  const std::uint32_t k = height < 540 ? 1 : std::min(height / 540, 4u);
  return {.mode = 1, .x0 = 8, .y0 = 8, .x1 = std::min(width, 8 + 240 * k), .y1 = std::min(height, 8 + 162 * k)};
}

GraphHandle add_ui_composite_pass(const UiComposite& composite, RenderGraph& graph,
                                  vesk_gpu::TextureViewHandle layer, bool premultiplied, GraphHandle target,
                                  bool clear, const UiCompositePlacement& placement) {
  const std::uint32_t pass = graph.add_pass(placement.mode == 0 ? std::string(ui_composite_label) : "overlay");
  const std::uint32_t variant = (premultiplied ? 2u : 0u) + (clear ? 1u : 0u);
  // The body runs later, so it holds its own copies of the handles and flags instead of a
  // reference to the composite. The target is captured as a resource number, and its view is
  // looked up on execution.
  graph.set_body(pass, [pipeline = composite.pipelines[variant], layout = composite.layout,
                        sampler = composite.sampler, layer = std::move(layer), resource = target.resource, clear,
                        placement](PassContext& context) {
    const vesk_gpu::BindEntry entries[] = {{0, layer}, {1, sampler}};
    const vesk_gpu::BindGroupHandle group =
        create_bind_group_from_entries(context.device, ui_composite_label, layout, entries);
    // A clear applies to the whole attachment, even when the placement covers only part of it.
    const vesk_gpu::ColorAttachment colours[] = {
        {.view = graph_bound_resource(context.resources, resource).view,
         .clear = clear ? std::optional(vesk_gpu::ClearColor{0, 0, 0, 0}) : std::nullopt}};
    vesk_gpu::RenderPass render = begin_render_pass_labelled(context.encoder, ui_composite_label, colours, {});
    render.set_pipeline(pipeline);
    render.set_bind_group(0, group);
    if (placement.mode != 0) {
      // An empty rectangle would be an invalid viewport and fail the whole frame's commands.
      if (placement.x1 <= placement.x0 || placement.y1 <= placement.y0) return;
      set_pass_viewport(render, ViewportRect{placement.x0, placement.y0, placement.x1 - placement.x0,
                                             placement.y1 - placement.y0});
    }
    render.draw(3);
  });
  return graph.write(pass, target);
}

}  // namespace vesk_render
