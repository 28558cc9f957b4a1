#include "framework/gpu_render/frame_renderer/frame_encode.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "framework/base/fatal.h"
#include "framework/gpu_render/frame_renderer/encode_stats.h"
#include "framework/render/sky/fog.h"
#include "framework/gpu_render/post_stack/prepare.h"
#include "framework/gpu_render/post_stack/resolve.h"
#include "framework/gpu_render/render_bundle/bundle_cache.h"
#include "framework/gpu_render/render_bundle/draw_sink.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/scene_draws/scene_draws_prepare.h"
#include "framework/gpu_render/scene_pass/scene_draw.h"

namespace vesk_render {
namespace frame_encode_detail {

namespace c = vesk_gpu::c;

constexpr std::string_view kAlbedoMissing = "ScenePass::bind_albedo runs at presenter creation";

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
  if (post.anti_aliasing == 2 && samples >= 2) post.anti_aliasing = 0;
  if (frame.frame_settings[0] == 0) post.ao_quality = camera::kAmbientOcclusionOff;
  if (frame.frame_settings[1] == 0) post.bloom_mode = 0;
  if (frame.frame_settings[2] == 2) post.dof_mode = 0;
  return post;
}

void require_albedo(const ScenePass& pass) {
  if (!pass.albedo || !pass.group0.unshadowed) vesk::fatal(kAlbedoMissing);
}

}  // namespace frame_encode_detail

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
    if (clear) depth.clear = 1.0f;
    depth.store = keep_msaa;
  }
  return begin_render_pass_labelled(encoder, label, colors, depth);
}

std::expected<FrameGraphPlan, RenderError> frame_encode_graph(FrameRenderer& frame, const GpuContext& gpu,
                                                              const FrameEncodeContext& context,
                                                              const vesk_gpu::TextureViewHandle& target) {
  namespace d = frame_encode_detail;
  namespace c = vesk_gpu::c;
  if (!frame.scene_pass || !frame.scene_pass->pipelines || !frame.post_stack)
    return std::unexpected(RenderError(Unavailable{"the scene frame renderer is incomplete"}));
  ScenePass& pass = *frame.scene_pass;
  const std::uint32_t samples = pass.pipelines->sample_count();
  const std::uint32_t width = std::max(context.render_width, 1u);
  const std::uint32_t height = std::max(context.render_height, 1u);

  // Preparation: the post plan first (its jitter moves the draws), then the draw lists.
  const camera::PostSettings post = d::adjusted_post(frame, context.camera.view, samples);
  const std::uint8_t dof_setting = frame.frame_settings[2];
  const bool dof_full = dof_setting == 2 ? true : (dof_setting & 1u) != 0;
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
  if (context.list.fog) {
    if (auto fog = sky::validate_fog(*context.list.fog); !fog)
      return std::unexpected(RenderError(Backend{"prepare", std::move(fog.error())}));
  }

  FrameGraphPlan out;
  RenderGraph& graph = out.graph;
  const c::WGPUFlags sampled = c::texture_usage::RenderAttachment | c::texture_usage::TextureBinding;
  const vesk_gpu::TextureFormat color_format = pass.config.color_format;
  const vesk_gpu::TextureFormat depth_format{vesk_gpu::FormatKind::depth32_float};
  GraphHandle target_handle = graph.add_resource("target", ImportedResource{});
  graph.bind(target_handle.resource, target);
  GraphHandle scene_color = d::transient(graph, "scene-color", width, height, color_format, 1, sampled);
  GraphHandle scene_depth = d::transient(graph, "scene-depth", width, height, depth_format, 1, sampled);
  // Clustered lights, shadows, atmosphere, layer ids, history and the depth pyramid join here,
  // each with its resource, once their per-frame state runs in this graph.

  // The depth prepass (culling off: one pass of every opaque draw).
  const std::uint32_t prepass = graph.add_pass("prepass");
  scene_depth = graph.write(prepass, scene_depth);
  graph.set_body(prepass, [&pass, depth = scene_depth.resource, depth_format](PassContext& ctx) {
    const vesk_gpu::TextureViewHandle& view = graph_bound_resource(ctx.resources, depth).view;
    vesk_gpu::RenderPass rp = begin_render_pass_labelled(
        ctx.encoder, "prepass", {}, vesk_gpu::DepthAttachment{.view = view, .clear = 1.0f, .store = true});
    const SceneDrawSources sources = scene_draw_sources(pass);
    auto record = [&sources](DrawSink& sink) { record_prepass_draws(PrepassRecording{.sources = sources}, sink); };
    pass.bundles.draw("prepass", ctx.device, PassAttachments{.colors = {}, .depth = depth_format, .sample_count = 1},
                      rp, record);
  });
  // Two-phase occlusion culling and the visibility passes join after the prepass.

  std::optional<GraphHandle> msaa_color;
  std::optional<GraphHandle> msaa_depth;
  if (samples >= 2) {
    msaa_color = d::transient(graph, "msaa-color", width, height, color_format, samples,
                              c::texture_usage::RenderAttachment);
    msaa_depth = d::transient(graph, "msaa-depth", width, height, depth_format, samples,
                              c::texture_usage::RenderAttachment);
  }

  // One colour pass: the split into "opaque" and "transparent" around a scene-colour copy joins
  // with the refraction inputs.
  const std::uint32_t forward = graph.add_pass("forward");
  scene_color = graph.write(forward, scene_color);
  if (msaa_color) {
    msaa_color = graph.write(forward, *msaa_color);
    msaa_depth = graph.write(forward, *msaa_depth);
    graph.read(forward, scene_depth);
  } else {
    scene_depth = graph.write(forward, scene_depth);
  }
  const vesk_gpu::ClearColor clear = scene_clear_linear(context.list.camera_extra);
  graph.set_body(forward, [&pass, color = scene_color.resource, depth = scene_depth.resource,
                           mcolor = msaa_color ? std::optional(msaa_color->resource) : std::nullopt,
                           mdepth = msaa_depth ? std::optional(msaa_depth->resource) : std::nullopt, samples,
                           color_format, depth_format, clear](PassContext& ctx) {
    d::require_albedo(pass);
    SceneAttachmentViews views{.color = graph_bound_resource(ctx.resources, color).view,
                               .depth = graph_bound_resource(ctx.resources, depth).view,
                               .msaa_color = {},
                               .msaa_depth = {}};
    if (mcolor) {
      views.msaa_color = graph_bound_resource(ctx.resources, *mcolor).view;
      views.msaa_depth = graph_bound_resource(ctx.resources, *mdepth).view;
    }
    vesk_gpu::RenderPass rp = begin_scene_pass(ctx.encoder, "forward", views, clear, false);
    const SceneDrawSources sources = scene_draw_sources(pass);
    const vesk_gpu::BindGroupHandle& lights = pass.lights_group;
    auto record = [&sources, &lights](DrawSink& sink) {
      record_opaque_draws(OpaqueRecording{.sources = sources, .lights = lights}, sink);
    };
    pass.bundles.draw("opaque", ctx.device,
                      PassAttachments{.colors = {color_format}, .depth = depth_format, .sample_count = samples}, rp,
                      record);
    RenderPassSink sink(rp);
    draw_view_lists(sources, sink, lights);
  });
  // Particles, light shafts and the scene history follow here when their states exist.

  GraphHandle final_color =
      post_stack_resolve(*frame.post_stack, graph, scene_color, scene_depth, std::nullopt, std::nullopt,
                         std::nullopt, target_handle.resource, width, height);
  (void)final_color;
  out.scene_color = scene_color;
  out.scene_depth = scene_depth;
  out.msaa_color = msaa_color;
  return out;
}

std::expected<RenderGraphStats, RenderError> frame_encode(FrameRenderer& frame, const GpuContext& gpu,
                                                          vesk_gpu::CommandEncoder& encoder,
                                                          const FrameEncodeContext& context,
                                                          const vesk_gpu::TextureViewHandle& target,
                                                          TransientPool& pool) {
  auto plan = frame_encode_graph(frame, gpu, context, target);
  if (!plan) return std::unexpected(std::move(plan.error()));
  auto stats = render_graph_compile_execute(std::move(plan->graph), gpu.device, encoder, pool);
  if (!stats) return std::unexpected(RenderError(Backend{"render", render_graph_error_text(stats.error())}));
  return *stats;
}

}  // namespace vesk_render
