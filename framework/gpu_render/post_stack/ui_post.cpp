// The UI frame post path over the scene post stack: the frame is drawn into an HDR graph texture
// ("ui-hdr"), the UI paint layer composited there, and the stack resolves it into the frame
// target with the emissive layer as the bloom source. Scene viewports on this path come with the
// scene renderer's viewport pass.
#include <utility>

#include "framework/gpu_render/post_stack/prepare.h"
#include "framework/gpu_render/post_stack/resolve.h"
#include "framework/gpu_render/post_stack/scene_post_stack.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/ui_composite_pass.h"

namespace vesk_render {

void ScenePostStack::ui_post_prepare(const GpuContext& gpu, const PostBlock& block, bool emissive,
                                     TargetSize viewport) {
  // The block carries the glow only: the rest of the chain is the neutral record.
  PostSettings settings;
  if (emissive && block.emissive_glow > 0.0f) {
    settings.bloom_mode = 1;
    settings.bloom_intensity = block.emissive_glow;
    settings.bloom_radius = 1.0f;
  }
  if (settings.color_lut == 1) {
    auto it = luts.frame_luts.find(settings.color_lut_id);
    if (it == luts.frame_luts.end())
      settings.color_lut = 0;
    else
      settings.color_lut_id = it->second.slot;
  }
  const FrameCamera camera;  // perspective 60°, 0.1 to 500, from (0, 8, 14) at the origin, 16:9
  post_stack_prepare(*this, gpu, settings, /*dof_full_resolution=*/true, 0.016667f, camera, viewport.width,
                     viewport.height, /*camera_layers=*/false, viewport.width, viewport.height);
}

GraphHandle ScenePostStack::ui_post_pass(RenderGraph& graph, GraphHandle frame, TargetSize viewport,
                                         const UiPostFrame& inputs) {
  namespace c = vesk_gpu::c;
  const std::uint32_t width = std::max(viewport.width, 1u);
  const std::uint32_t height = std::max(viewport.height, 1u);
  GraphHandle hdr =
      graph.add_resource("ui-hdr", TransientResource{GraphTextureDesc{.width = width,
                                                                      .height = height,
                                                                      .format = objects.inputs.scene_format,
                                                                      .usage = c::texture_usage::TextureBinding |
                                                                               c::texture_usage::RenderAttachment}});
  // The resolve reads "ui-hdr", and a read needs content: a frame that draws nothing into it
  // clears it to the frame's clear colour first.
  if (!inputs.root_view || !*inputs.root_view) {
    const std::uint32_t pass = graph.add_pass("ui-hdr-clear");
    graph.set_body(pass, [resource = hdr.resource, clear = inputs.clear](PassContext& context) {
      const vesk_gpu::ColorAttachment colours[] = {
          {.view = graph_bound_resource(context.resources, resource).view, .clear = clear}};
      begin_render_pass_labelled(context.encoder, "ui-hdr-clear", colours, {});
    });
    hdr = graph.write(pass, hdr);
  } else {
    hdr = add_ui_composite_pass(objects.ui_composite, graph, *inputs.root_view, true, hdr, /*clear=*/true);
  }
  std::optional<GraphHandle> emissive;
  if (inputs.emissive_view && *inputs.emissive_view) {
    emissive = graph.add_resource("ui-emissive", ImportedResource{});
    graph.bind(emissive->resource, *inputs.emissive_view);
  }
  return post_stack_resolve(*this, graph, hdr, std::nullopt, std::nullopt, std::nullopt, emissive, frame.resource,
                            width, height);
}

}  // namespace vesk_render
