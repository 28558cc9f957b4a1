/*
 * Adapts a UI frame to the scene post stack in two steps. ui_post_prepare adjusts the host's
 * settings to what the frame can supply and prepares the stack with them; ui_hdr_frame_graph then
 * records the passes that fill an HDR texture and resolves it into the target. Both work on the
 * same stack. Within the graph, each pass that writes the HDR texture yields a new handle, and the
 * next step must take that newest one.
 */
#include "framework/gpu_render/ui_post/ui_frame_post.h"

#include <algorithm>
#include <utility>

#include "framework/gpu_render/clear_color.h"
#include "framework/gpu_render/post_stack/resolve.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/scene_viewport.h"
#include "framework/gpu_render/ui_composite_pass.h"

namespace vesk_render {

namespace {

constexpr float kUiPostStep = 0.016667f;  // the UI frame's fixed time step, 1/60 s

}  // namespace

FrameCamera ui_post_camera() { return FrameCamera{}; }

// Works on a copy, so the host's settings keep their own LUT id. The result must not be passed
// through again: the id has become a slot, and a second lookup would treat that slot as an id.
PostSettings ui_post_settings(const PostSettings& settings, bool has_emissive, const ColorLutTables& luts) {
  PostSettings copy = settings;
  if (!has_emissive) copy.bloom_mode = 0;
  // With id 7 stored in slot 2, the copy leaves with id 2. An unknown id turns the LUT off and
  // zeroes the id; a `color_lut` other than 1 passes unchanged.
  if (copy.color_lut == 1) {
    const auto it = luts.frame_luts.find(copy.color_lut_id);
    if (it == luts.frame_luts.end()) {
      copy.color_lut = 0;
      copy.color_lut_id = 0;
    } else {
      copy.color_lut_id = it->second.slot;
    }
  }
  return copy;
}

PostFrame ui_post_prepare(ScenePostStack& stack, const GpuContext& gpu, const PostSettings& settings,
                          bool has_emissive, std::uint32_t width, std::uint32_t height) {
  // The lookup reads the stack's LUT tables at this moment, so a LUT has to be in them before the
  // frame is prepared.
  const PostSettings frame_settings = ui_post_settings(settings, has_emissive, stack.luts);
  return post_stack_prepare(stack, gpu, frame_settings, /*dof_full_resolution=*/true, kUiPostStep, ui_post_camera(),
                            width, height, /*camera_layers=*/false, width, height);
}

GraphHandle ui_hdr_frame_graph(ScenePostStack& stack, RenderGraph& graph, const UiPostFrame& inputs,
                               std::uint32_t target, std::uint32_t width, std::uint32_t height) {
  namespace c = vesk_gpu::c;
  // A zero side becomes 1, since a texture needs a non-zero size: 0 × 720 gives 1 × 720. The
  // resolve gets the same raised size.
  const std::uint32_t w = std::max(width, 1u);
  const std::uint32_t h = std::max(height, 1u);
  GraphHandle hdr = graph.add_resource(
      "ui-hdr", TransientResource{GraphTextureDesc{.width = w,
                                                   .height = h,
                                                   .format = stack.objects.inputs.scene_format,
                                                   .usage = c::texture_usage::TextureBinding |
                                                            c::texture_usage::RenderAttachment}});
  // The HDR target holds linear values: the clear colour is decoded as an sRGB target would.
  const vesk_math::Srgba srgb{inputs.clear_color[0], inputs.clear_color[1], inputs.clear_color[2],
                              inputs.clear_color[3]};
  // The sRGB format passed here only selects the decoding; the texture keeps the stack's scene
  // format. A channel of 0.5 is cleared to about 0.214.
  const vesk_gpu::ClearColor clear = srgb_clear_color(srgb, vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba8_unorm_srgb});

  // Without the composite's pipeline there is nothing to draw the viewports with (a pass
  // without a pipeline would fail the frame's commands).
  const bool viewports = inputs.viewport_draws.has_value() && inputs.viewport_pipeline;
  if (viewports) {
    const std::uint32_t pass = add_scene_viewports_pass(graph, {.pipeline = inputs.viewport_pipeline,
                                                                .viewports = *inputs.viewport_draws,
                                                                .target = hdr,
                                                                .target_ops = {.clear = clear, .store = true}});
    hdr = graph.write(pass, hdr);
  }
  // An optional that holds an empty view counts as no layer, the same as an empty optional.
  const bool layer = inputs.root_view && *inputs.root_view;
  if (layer) {
    // Over the viewports the layer loads what they drew; alone it is the whole frame.
    hdr = add_ui_composite_pass(stack.objects.ui_composite, graph, *inputs.root_view, true, hdr, !viewports);
  }
  if (!viewports && !layer) {
    const std::uint32_t pass = graph.add_pass("ui-hdr-clear");
    // The handle's resource and the colour are captured by value, and the view is looked up in the
    // context when the body runs. The pass draws nothing; its clear on load is all its work.
    graph.set_body(pass, [resource = hdr.resource, clear](PassContext& context) {
      const vesk_gpu::ColorAttachment colours[] = {
          {.view = graph_bound_resource(context.resources, resource).view, .clear = clear}};
      begin_render_pass_labelled(context.encoder, "ui-hdr-clear", colours, {});
    });
    hdr = graph.write(pass, hdr);
  }
  std::optional<GraphHandle> emissive;
  // This should agree with the `has_emissive` given to ui_post_prepare, which decided there
  // whether bloom stays on.
  if (inputs.emissive_view && *inputs.emissive_view) {
    emissive = graph.add_resource("ui-emissive", ImportedResource{});
    graph.bind(emissive->resource, *inputs.emissive_view);
  }
  // The three empty arguments stand for inputs that a UI frame does not have.
  return post_stack_resolve(stack, graph, hdr, std::nullopt, std::nullopt, std::nullopt, emissive, target, w, h);
}

}  // namespace vesk_render
