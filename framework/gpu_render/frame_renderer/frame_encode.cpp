/*
 * Turns one frame into a render graph and then records it. frame_encode_graph first prepares the
 * post plan, draw lists, text and other inputs, then declares the passes in drawing order, passing
 * each texture's latest handle from one pass to the next. frame_graph_execute compiles that graph
 * and records it into the encoder, and frame_encode runs the two in turn. Errors found while
 * planning are returned before the encoder is touched. Pass bodies run only during execution, so
 * the renderer and what the context points to must stay in place until then.
 */
#include "framework/gpu_render/frame_renderer/frame_encode.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/fatal.h"
#include "framework/gpu_render/debug_overlay/debug_lines_pass.h"
#include "framework/gpu_render/frame_renderer/after_scene_passes.h"
#include "framework/gpu_render/frame_renderer/camera_layer_passes.h"
#include "framework/gpu_render/frame_renderer/culling_graph_passes.h"
#include "framework/gpu_render/frame_renderer/encode_stats.h"
#include "framework/gpu_render/frame_renderer/lighting_graph_passes.h"
#include "framework/gpu_render/frame_renderer/scene_color_passes.h"
#include "framework/gpu_render/frame_renderer/visibility_graph_passes.h"
#include "framework/render/sky/fog.h"
#include "framework/gpu_render/post_stack/prepare.h"
#include "framework/gpu_render/post_stack/resolve.h"
#include "framework/gpu_render/render_bundle/bundle_cache.h"
#include "framework/gpu_render/render_bundle/draw_sink.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/scene_draws/scene_draws_prepare.h"
#include "framework/gpu_render/scene_pass/scene_draw.h"
#include "framework/gpu_render/text3d_pass/text3d_prepare.h"
#include "framework/gpu_render/ui_composite_pass.h"

namespace vesk_render {
namespace frame_encode_detail {

namespace c = vesk_gpu::c;

// Describes a texture with a single mip level; a texture that needs more has to fill in its own
// description, as the scene colour copy does.
GraphHandle transient(RenderGraph& graph, std::string name, std::uint32_t width, std::uint32_t height,
                      vesk_gpu::TextureFormat format, std::uint32_t samples, c::WGPUFlags usage) {
  return graph.add_resource(std::move(name), TransientResource{GraphTextureDesc{.width = width,
                                                                                .height = height,
                                                                                .mip_level_count = 1,
                                                                                .sample_count = samples,
                                                                                .format = format,
                                                                                .usage = usage}});
}

// The frame's copy of the camera's post settings with what the tier and the sample count allow.
camera::PostSettings adjusted_post(const FrameRenderer& frame, camera::PostSettings post, std::uint32_t samples) {
  // Mode 2 is dropped when the scene is already multisampled: with 4 samples it becomes 0, with 1
  // sample it stays, and other modes are never changed here.
  if (post.anti_aliasing == 2 && samples >= 2) post.anti_aliasing = 0;
  if (frame.frame_settings[0] == 0) post.ao_quality = camera::kAmbientOcclusionOff;
  if (frame.frame_settings[1] == 0) post.bloom_mode = 0;
  // This setting counts differently from the two above: 2 turns depth of field off, while 0 leaves
  // the camera's mode as it is.
  if (frame.frame_settings[2] == 2) post.dof_mode = 0;
  return post;
}


}  // namespace frame_encode_detail

// Whether the pass is multisampled follows from the views alone. With a multisampled colour view
// the pass draws into the pair and resolves into the plain colour view; without one it draws
// straight into the plain views and keep_msaa has no effect.
vesk_gpu::RenderPass begin_scene_pass(vesk_gpu::CommandEncoder& encoder, std::string_view label,
                                      const SceneAttachmentViews& views, std::optional<vesk_gpu::ClearColor> clear,
                                      bool keep_msaa) {
  const bool msaa = views.msaa_color.get() != nullptr;
  std::array<vesk_gpu::ColorAttachment, 1> colors{vesk_gpu::ColorAttachment{
      .view = msaa ? views.msaa_color : views.color,
      .resolve_target = msaa ? views.color : vesk_gpu::TextureViewHandle{},
      .clear = clear,
      .store = msaa ? keep_msaa : true}};
  vesk_gpu::DepthAttachment depth{.view = msaa ? views.msaa_depth : views.depth};
  if (msaa) {
    // In the frame graph the depth prepass writes the single-sample depth only, so the
    // multisampled depth must start from 1.0, together with the colour clear. The single-sample
    // case gets no depth clear, since that would wipe what the prepass wrote.
    if (clear) depth.clear = 1.0f;
    // When not kept, the samples are dropped at the end of the pass; the colour still survives
    // through the resolve target.
    depth.store = keep_msaa;
  }
  return begin_render_pass_labelled(encoder, label, colors, depth);
}

std::expected<FrameGraphPlan, RenderError> frame_encode_graph(FrameRenderer& frame, const GpuContext& gpu,
                                                              const FrameEncodeContext& context,
                                                              const vesk_gpu::TextureViewHandle& target) {
  namespace d = frame_encode_detail;
  namespace c = vesk_gpu::c;
  // Checked first because everything below dereferences these without asking again.
  if (!frame.scene_pass || !frame.scene_pass->pipelines || !frame.post_stack)
    return std::unexpected(RenderError(Unavailable{"the scene frame renderer is incomplete"}));
  ScenePass& pass = *frame.scene_pass;
  const std::uint32_t samples = pass.pipelines->sample_count();
  // A texture cannot have a zero extent, so a collapsed view of 0 by 720 is rendered as 1 by 720.
  const std::uint32_t width = std::max(context.render_width, 1u);
  const std::uint32_t height = std::max(context.render_height, 1u);

  // Preparation: the post plan first (its jitter moves the draws), then the draw lists.
  const camera::PostSettings post = d::adjusted_post(frame, context.camera.view, samples);
  const std::uint8_t dof_setting = frame.frame_settings[2];
  // Setting 0 gives false, 1 gives true, and 2 gives true as well, although adjusted_post has then
  // already cleared the depth of field mode.
  const bool dof_full = dof_setting == 2 ? true : (dof_setting & 1u) != 0;
  // A copy with the frame's aspect and the adjusted post settings. The post plan, the draw lists
  // and the visibility preparation all take it, so they agree with each other, while the context's
  // own camera stays as it was.
  camera::FrameCamera camera = context.camera;
  camera.aspect = context.aspect;
  camera.view = post;
  const bool layers = !context.list.camera_layers.empty();
  const PostFrame plan = post_stack_prepare(*frame.post_stack, gpu, post, dof_full, context.list.time_step, camera,
                                            width, height, layers, context.target_width, context.target_height);
  const SceneFrameContext draws{.camera = camera,
                                .probe_grid_weight = context.probe_grid_weight,
                                .ibl_filled = context.ibl_filled,
                                .list = context.list,
                                .width = width,
                                .height = height,
                                .jitter = plan.jitter_ndc,
                                .capture = context.capture};
  if (auto prepared = scene_draws_prepare(pass, gpu.device, gpu.queue, draws); !prepared)
    return std::unexpected(std::move(prepared.error()));
  prepare_frame_visibility(frame, gpu, camera);
  if (auto text = prepare_text3d(frame.text3d, pass, gpu, context); !text)
    return std::unexpected(std::move(text.error()));
  // Bad fog values end the frame here as a prepare error, before any pass has been declared.
  if (context.list.fog) {
    if (auto fog = sky::validate_fog(*context.list.fog); !fog)
      return std::unexpected(RenderError(Backend{"prepare", std::move(fog.error())}));
  }
  if (auto after = prepare_after_scene(frame, frame.after_scene, gpu, context); !after)
    return std::unexpected(std::move(after.error()));
  prepare_debug_lines(frame.debug_lines, gpu, context);

  FrameGraphPlan out;
  RenderGraph& graph = out.graph;
  // Scene textures are drawn into by one pass and sampled by later ones, so they need both usages.
  const c::WGPUFlags sampled = c::texture_usage::RenderAttachment | c::texture_usage::TextureBinding;
  const vesk_gpu::TextureFormat color_format = pass.config.color_format;
  const vesk_gpu::TextureFormat depth_format{vesk_gpu::FormatKind::depth32_float};
  // The frame's target and the two always-present scene textures.
  GraphHandle target_handle = graph.add_resource("target", ImportedResource{});
  // The target is owned outside the graph: it is imported and bound to the given view instead of
  // being allocated as a transient texture.
  graph.bind(target_handle.resource, target);
  // Both scene textures have one sample even when the scene is multisampled, so the passes after
  // the colour passes can read them in either case.
  GraphHandle scene_color = d::transient(graph, "scene-color", width, height, color_format, 1, sampled);
  GraphHandle scene_depth = d::transient(graph, "scene-depth", width, height, depth_format, 1, sampled);
  // Clustered light assignment, shadow maps and the atmosphere, each when its state exists.
  const LightingGraphHandles lighting = add_lighting_passes(graph, pass);

  // Motion vectors for a temporal resolve or motion blur; layer ids for a temporal resolve
  // over camera layers.
  std::optional<GraphHandle> motion;
  if (plan.temporal != 0 || plan.motion_blur != 0) {
    motion = d::transient(graph, "motion", width, height, vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rg16_float}, 1,
                          sampled);
  }
  std::optional<GraphHandle> layer_id;
  // Layer ids need both conditions: a temporal resolve without camera layers, or layers without a
  // temporal resolve, leaves the handle empty.
  if (plan.temporal != 0 && layers) {
    layer_id = add_layer_id_clear(graph, width, height);
  }
  // Last frame's image and the depth pyramid, as the view's camera record asks.
  const ReprojectionImports reprojection = add_reprojection_imports(graph, pass);
  std::optional<GraphHandle> history = reprojection.history;
  std::optional<GraphHandle> pyramid = reprojection.pyramid;

  // The depth prepass (with GPU occlusion culling, both culling phases), writing motion vectors
  // when the frame has them.
  const std::uint32_t prepass = graph.add_pass("prepass");
  // Each write returns the handle that later passes have to use. Keeping the old one would tie
  // them to the contents from before this pass, so the variable is replaced every time.
  scene_depth = graph.write(prepass, scene_depth);
  if (motion) motion = graph.write(prepass, *motion);
  if (pyramid) pyramid = graph.write(prepass, *pyramid);
  // The body gets plain resource ids, which stay the same across writes; the handles serve to
  // declare the order.
  graph.set_body(prepass, scene_prepass_body(pass, {.depth = scene_depth.resource,
                                                    .motion = motion ? std::optional(motion->resource) : std::nullopt,
                                                    .depth_format = depth_format}));
  // Added after the prepass because it takes the depth handle the prepass has just returned.
  const std::optional<GraphHandle> visibility =
      add_visibility_passes(graph, frame, scene_depth, visibility_history_input(reprojection, frame), width, height);
  // The visibility passes may exist without the lighting asking for them; the colour passes then
  // neither read nor bind their result.
  const std::optional<GraphHandle> lit_visibility = reprojection.lighting ? visibility : std::nullopt;

  // One colour pass, or "opaque", the colour copy and "transparent" when something
  // samples the opaque colour.
  const bool split = scene_passes_split(pass.frame_lists);
  const bool layer_reads_msaa_depth = layers_read_scene_msaa_depth(context.list.camera_layers, samples);
  const bool transient_offered = gpu.device.has_feature(c::WGPUFeatureName::TransientAttachments);

  // The multisampled pair. Both are only drawn into: the colour resolves into "scene-color". When
  // one pass draws them and no camera layer reads the depth after it, their contents never leave
  // that pass, so the device may keep them in transient memory.
  std::optional<GraphHandle> msaa_color;
  std::optional<GraphHandle> msaa_depth;
  // With one sample both handles stay empty, and the colour passes below test msaa_color to choose
  // their attachments.
  if (samples >= 2) {
    const c::WGPUFlags usage = msaa_attachment_usage(transient_offered && !split && !layer_reads_msaa_depth);
    msaa_color = d::transient(graph, "msaa-color", width, height, color_format, samples, usage);
    msaa_depth = d::transient(graph, "msaa-depth", width, height, depth_format, samples, usage);
  }
  const vesk_gpu::ClearColor clear = scene_clear_linear(context.list.camera_extra);
  // Captures by reference and replaces the shared handles as it goes, so a second call continues
  // from the colour and depth the first one left. The order of the calls is therefore the order of
  // drawing.
  const auto colour_pass = [&](SceneColorPassKind kind, std::optional<GraphHandle> copy) {
    const std::uint32_t index = graph.add_pass(std::string(scene_color_pass_label(kind)));
    // Declaring this read is what places the transparent pass after the copy.
    if (copy) graph.read(index, *copy);
    // Which of these inputs exist varies from frame to frame; absent ones are skipped, so the pass
    // depends only on what was really added.
    for (const std::optional<GraphHandle>& lit : {lighting.cluster_records, lighting.shadow_cascades, pyramid,
                                                   lit_visibility, history, lighting.froxel_volume}) {
      if (lit) graph.read(index, *lit);
    }
    scene_color = graph.write(index, scene_color);
    // When multisampled, the pass tests and writes its own multisampled depth and only reads the
    // prepass depth. Otherwise the prepass depth is the attachment itself and counts as written.
    if (msaa_color) {
      msaa_color = graph.write(index, *msaa_color);
      msaa_depth = graph.write(index, *msaa_depth);
      graph.read(index, scene_depth);
    } else {
      scene_depth = graph.write(index, scene_depth);
    }
    SceneColorPassInputs inputs{.kind = kind,
                                .targets = {.color = scene_color.resource, .depth = scene_depth.resource},
                                .clear = clear,
                                // The opaque pass leaves the multisampled pair to the transparent one,
                                // the last colour pass to a camera layer drawing against its depth.
                                .keep_msaa = kind == SceneColorPassKind::opaque || layer_reads_msaa_depth,
                                .color_copy = copy ? std::optional(copy->resource) : std::nullopt,
                                .color_format = color_format,
                                .depth_format = depth_format,
                                .samples = samples,
                                .text = &frame.text3d};
    // Set afterwards because visibility and the multisampled pair are optional; left alone, they
    // tell the pass body that there are none.
    if (lit_visibility) inputs.visibility = lit_visibility->resource;
    if (msaa_color) {
      inputs.targets.msaa_color = msaa_color->resource;
      inputs.targets.msaa_depth = msaa_depth->resource;
    }
    graph.set_body(index, scene_color_pass_body(pass, inputs));
  };
  if (!split) {
    colour_pass(SceneColorPassKind::forward, std::nullopt);
  } else {
    colour_pass(SceneColorPassKind::opaque, std::nullopt);
    // Here the copy gets a mip chain whose length follows from the render size, which is why the
    // transient helper does not fit.
    const std::uint32_t mips = scene_color_copy_mip_count(width, height);
    GraphHandle copy = graph.add_resource(
        "scene-color-copy", TransientResource{GraphTextureDesc{.width = width,
                                                               .height = height,
                                                               .mip_level_count = mips,
                                                               .sample_count = 1,
                                                               .format = color_format,
                                                               .usage = sampled}});
    const std::uint32_t copy_pass = graph.add_pass("scene-color-copy");
    // Reads the colour as the opaque pass left it, already resolved when multisampled. The
    // transparent pass writes scene_color only afterwards, so the copy never contains transparent
    // surfaces.
    graph.read(copy_pass, scene_color);
    copy = graph.write(copy_pass, copy);
    graph.set_body(copy_pass, scene_color_copy_body(pass, scene_color.resource, copy.resource, mips));
    colour_pass(SceneColorPassKind::transparent, copy);
  }
  // Particles and light shafts draw over the resolved colour, testing the scene depth themselves.
  scene_color = add_particle_passes(graph, frame.particles, pass, frame.after_scene, scene_color, scene_depth);
  // Takes the handle returned by the particle passes, so the light shafts are drawn on top of the
  // particles.
  scene_color = add_light_shaft_pass(graph, frame.light_shafts, pass, frame.after_scene, scene_color, scene_depth);
  // Taken before the camera layers are added, so the history holds the scene with its particles
  // and light shafts but nothing the layers draw.
  history = add_scene_history_pass(graph, pass, scene_color, history);
  // The camera layer passes follow, in list order.
  CameraLayerGraph layer_io{.layers = context.list.camera_layers, .capture = context.capture, .width = width,
                            .height = height, .scene_color = scene_color, .scene_depth = scene_depth,
                            .msaa_depth = msaa_depth, .motion = motion, .layer_id = layer_id,
                            .transient_attachments = transient_offered};
  // layer_io works in both directions: the passes start from the handles put in and leave their
  // latest ones there. They must be copied back below, or the output would be built from the image
  // without the layers.
  const std::vector<DeferredLayerComposite> deferred_layers = add_camera_layer_passes(graph, frame, layer_io);
  scene_color = layer_io.scene_color;
  scene_depth = layer_io.scene_depth;
  msaa_depth = layer_io.msaa_depth;
  motion = layer_io.motion;
  layer_id = layer_io.layer_id;

  // The output: a straight copy for a capture, otherwise the post stack into "target".
  if (context.capture) {
    // A capture takes the scene colour as it is: the post stack, the deferred layers, debug lines,
    // vector layer and UI are all left out.
    const std::uint32_t capture = graph.add_pass("capture");
    graph.read(capture, scene_color);
    target_handle = graph.write(capture, target_handle);
    std::optional<SceneColorConvert> convert;
    const vesk_gpu::TextureFormat output_format =
        frame.configuration ? frame.configuration->output_format : color_format;
    // A plain copy will do when both formats match. Without a configuration the output format
    // falls back to the scene's own, so no conversion is asked for and ui_composite may be absent.
    if (output_format != color_format) {
      if (!frame.ui_composite)
        return std::unexpected(RenderError(Unavailable{"the scene frame renderer has no copy into its output"}));
      convert = scene_color_convert_of(*frame.ui_composite);
    }
    graph.set_body(capture,
                   scene_color_single_copy_body(pass, scene_color.resource, target_handle.resource, convert));
    out.final_color = target_handle;
  } else {
    // From here on each addition takes the current final colour and returns the next, so the order
    // of calls is the stacking order: post stack, deferred layers, debug lines, vector layer, then
    // UI on top. The layer composites use the target's size, and a zero extent falls back to the
    // render size: a target of 0 by 0 with a render size of 1280 by 720 gives 1280 by 720.
    out.final_color = post_stack_resolve(*frame.post_stack, graph, scene_color, scene_depth, motion,
                                         layer_id, std::nullopt, target_handle.resource, width, height);
    // The deferred layer composites and "debug-lines" join here.
    out.final_color = add_layer_composite_outputs(
        graph, frame, deferred_layers, out.final_color, width, height,
        context.target_width != 0 ? context.target_width : width, context.target_height != 0 ? context.target_height : height);
    out.final_color = add_debug_lines_pass(graph, frame.debug_lines, out.final_color);
    if (context.vector_layer != nullptr) {
      // A vector layer without its pipelines fails the whole frame instead of being left out
      // silently; the UI overlay below is handled in the same way.
      if (!frame.vector)
        return std::unexpected(RenderError(Unavailable{"the scene frame renderer has no vector pipelines"}));
      const std::uint32_t vector = graph.add_pass("vector");
      out.final_color = graph.write(vector, out.final_color);
      // The body keeps raw pointers to the layer and to the renderer's vector pipelines, so
      // neither may be moved or destroyed before the graph has run. The view is looked up inside
      // the body because the resource's binding is taken from the executing pass.
      graph.set_body(vector, [layer = context.vector_layer, pipelines = &*frame.vector,
                              resource = out.final_color.resource](PassContext& ctx) {
        vector_composite_pass(*layer, *pipelines, ctx.encoder, graph_bound_resource(ctx.resources, resource).view);
      });
    }
    if (context.ui_overlay) {
      if (!frame.ui_composite)
        return std::unexpected(RenderError(Unavailable{"the scene frame renderer has no UI composite"}));
      out.final_color = add_ui_composite_pass(*frame.ui_composite, graph, context.ui_overlay,
                                              context.ui_overlay_premultiplied, out.final_color, false);
    }
  }
  // These are the latest handles, after particles, light shafts and camera layers, not the ones
  // the colour passes returned.
  out.scene_color = scene_color;
  out.scene_depth = scene_depth;
  // Empty when the scene has one sample.
  out.msaa_color = msaa_color;
  out.split = split;
  return out;
}

// Only the graph of the plan is used here; a caller that wants the plan's other handles can call
// the two halves itself, in this order.
std::expected<RenderGraphStats, RenderError> frame_encode(FrameRenderer& frame, const GpuContext& gpu,
                                                          vesk_gpu::CommandEncoder& encoder,
                                                          const FrameEncodeContext& context,
                                                          const vesk_gpu::TextureViewHandle& target,
                                                          TransientPool& pool) {
  auto plan = frame_encode_graph(frame, gpu, context, target);
  if (!plan) return std::unexpected(std::move(plan.error()));
  return frame_graph_execute(frame, gpu, encoder, std::move(plan->graph), pool);
}

// Takes the graph by value and consumes it, so a plan can be executed once.
std::expected<RenderGraphStats, RenderError> frame_graph_execute(FrameRenderer& frame, const GpuContext& gpu,
                                                                 vesk_gpu::CommandEncoder& encoder, RenderGraph graph,
                                                                 TransientPool& pool) {
  // Preparation is over: only now may anything be recorded into the encoder.
  PassTimingContext timing;
  // Without a timer the timing stays empty and the graph runs untimed. The timer may also give no
  // slot, which is why the slot is tested again before it is resolved.
  if (frame.pass_timer) {
    timing.timer = &*frame.pass_timer;
    timing.slot = frame.pass_timer->begin(encoder);
  }
  auto stats = render_graph_compile_execute(std::move(graph), gpu.device, encoder, pool, timing);
  if (!stats) return std::unexpected(RenderError(Backend{"render", render_graph_error_text(stats.error())}));
  // Has to follow the graph's execution, since the timings can be resolved only after the passes
  // that write them have been recorded.
  if (timing.timer != nullptr && timing.slot) timing.timer->resolve(encoder, *timing.slot);
  // Reached only on success, so a failed frame leaves the statistics of the last good one in
  // place.
  frame.last_graph_stats = *stats;
  return *stats;
}

}  // namespace vesk_render
