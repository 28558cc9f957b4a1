/*
 * Builds the composite pipeline and uses it to draw scene images into rectangles of a target. The
 * build object starts the pipeline through the cache and is polled until it hands over pipeline,
 * layout and sampler together. With those, each prepared view becomes a draw record holding a bind
 * group and a clipped rectangle, and the graph pass replays the records in list order. Records
 * must be made with the same pass object whose pipeline draws them, since the bind group is
 * created from that object's layout.
 */
#include "framework/gpu_render/scene_viewport.h"

#include <algorithm>
#include <string>
#include <utility>

#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/resource_helpers.h"

namespace vesk_render {
namespace {

constexpr std::string_view kSceneViewportWgsl = R"wgsl(// The scene-viewport composite: the scene target sampled at mip 0 (an explicit level, so the
// result does not depend on derivatives), encoded to sRGB by the shader when the target stores
// raw bytes (ENCODE_SRGB), and always opaque: the scene's alpha is discarded.
#import vesk::fullscreen
#import vesk::brdf

@group(0) @binding(0) var scene: texture_2d<f32>;
@group(0) @binding(1) var scene_samp: sampler;

@fragment
fn fs_main(i: FullscreenOut) -> @location(0) vec4<f32> {
  let c = textureSampleLevel(scene, scene_samp, i.uv, 0.0);
#ifdef ENCODE_SRGB
  return vec4<f32>(vesk_srgb_encode(c.rgb), 1.0);
#else
  return vec4<f32>(c.rgb, 1.0);
#endif
}
)wgsl";

std::vector<RenderPipelineRequest> viewport_requests(const vesk_gpu::Device& device,
                                                     const vesk_gpu::BindGroupLayoutHandle& layout,
                                                     vesk_gpu::TextureFormat format, bool encode_srgb) {
  // The pipeline layout has a single group, so group 0 in the shader is the texture and sampler
  // pair bound for each draw.
  const vesk_gpu::BindGroupLayoutHandle layouts[] = {layout};
  std::vector<RenderPipelineRequest> requests;
  requests.push_back(
      scene_viewport_request(format, encode_srgb, create_pipeline_layout_for(device, scene_viewport_label, layouts)));
  return requests;
}

}  // namespace

std::string_view scene_viewport_wgsl() { return kSceneViewportWgsl; }

RenderPipelineRequest scene_viewport_request(vesk_gpu::TextureFormat format, bool encode_srgb,
                                             vesk_gpu::PipelineLayoutHandle layout) {
  RenderPipelineRequest request;
  // The define is part of the cache key along with the format, so the encoding and non-encoding
  // variants for one format stay separate pipelines.
  request.key = {.color_formats = {format},
                 .label = std::string(scene_viewport_label),
                 .defines = encode_srgb ? ShaderDefs().with("ENCODE_SRGB") : ShaderDefs()};
  request.wgsl = std::string(kSceneViewportWgsl);
  request.layout = std::move(layout);
  request.vertex_entry = "vs_fullscreen";
  request.fragment_entry = "fs_main";
  // The target state names only the format and leaves blending unset, so a draw replaces what is
  // under its rectangle. This format has to agree with the one in the key.
  request.targets = {vesk_gpu::ColorTargetState{.format = format}};
  return request;
}

// Member order matters here: layout_ is initialised before pipeline_, whose request is built from
// it.
SceneViewportPassBuild::SceneViewportPassBuild(const vesk_gpu::Device& device, std::shared_ptr<PipelineCache> cache,
                                               vesk_gpu::TextureFormat format, bool encode_srgb)
    : device_(&device),
      layout_(create_texture_sampler_layout(device, scene_viewport_label)),
      pipeline_(std::move(cache), device, viewport_requests(device, layout_, format, encode_srgb)) {}

// Returns nothing while the pipeline is pending. A result, good or bad, ends the build: success
// moves the pipeline and layout out and failure drops the layout, so do not poll again afterwards.
std::optional<std::expected<SceneViewportPass, RenderError>> SceneViewportPassBuild::poll(const vesk::Waker& waker) {
  auto built = pipeline_.poll(waker);
  if (!built) return std::nullopt;
  if (!*built) {
    layout_.reset();
    return std::unexpected(to_render_error(built->error()));
  }
  // The request list held one entry, so the finished pipeline is at index 0. The sampler is
  // created only now, which means a failed build never makes one.
  return SceneViewportPass{std::move((**built)[0]), std::exchange(layout_, {}),
                           create_sampler_labeled(*device_, scene_viewport_label)};
}

SceneViewportPassBuild scene_viewport_pass_new(const vesk_gpu::Device& device, std::shared_ptr<PipelineCache> cache,
                                               vesk_gpu::TextureFormat format, bool encode_srgb) {
  return SceneViewportPassBuild(device, std::move(cache), format, encode_srgb);
}

std::optional<SceneViewportDraw> scene_viewport_bind_group(const vesk_gpu::Device& device,
                                                           const SceneViewportPass& composite,
                                                           const PreparedSceneViews& views, std::string_view name,
                                                           PixelRect rect, std::uint32_t width,
                                                           std::uint32_t height) {
  // The view is looked up before any clipping, so an unprepared name costs no GPU object.
  const vesk_gpu::TextureViewHandle* view = views.resolved_color_view(name);
  if (view == nullptr) return std::nullopt;
  // Sizes are capped before the signed cast. A width of 3000000000 becomes 2147483647 instead of a
  // negative number that would make every rectangle empty.
  const auto limit = [](std::uint32_t size) { return static_cast<std::int32_t>(std::min<std::uint32_t>(size, INT32_MAX)); };
  // For example, (-10, 5) to (200, 90) on a 160 x 80 output becomes (0, 5) to (160, 80). A
  // rectangle wholly outside ends up with an end at or before its start and is dropped below.
  const PixelRect clipped{std::max(rect.x0, 0), std::max(rect.y0, 0), std::min(rect.x1, limit(width)),
                          std::min(rect.y1, limit(height))};
  if (clipped.empty()) return std::nullopt;
  const vesk_gpu::BindEntry entries[] = {{0, *view}, {1, composite.sampler}};
  return SceneViewportDraw{create_bind_group_from_entries(device, scene_viewport_label, composite.layout, entries),
                           clipped};
}

std::uint32_t add_scene_viewports_pass(RenderGraph& graph, SceneViewportsPassState state) {
  const std::uint32_t pass = graph.add_pass("scene-viewports");
  // The body runs later, when the graph executes, so it owns the state by move. That keeps the
  // pipeline and bind groups alive until then.
  graph.set_body(pass, [state = std::move(state)](PassContext& context) {
    // The target is resolved inside the body because the graph supplies its bound view through the
    // context at execution. The render pass begins before the list is looked at, which is what
    // makes an empty list still clear or load the target.
    const vesk_gpu::ColorAttachment colours[] = {
        {.view = graph_bound_resource(context.resources, state.target.resource).view,
         .clear = state.target_ops.clear,
         .store = state.target_ops.store}};
    vesk_gpu::RenderPass render = begin_render_pass_labelled(context.encoder, "scene-viewports", colours, {});
    render.set_pipeline(state.pipeline);
    for (const SceneViewportDraw& draw : state.viewports) {
      // Records come clipped to the target (scene_viewport_bind_group); an empty one has no pixels,
      // and a viewport may not start left of or above the target.
      const PixelRect r{std::max(draw.rect.x0, 0), std::max(draw.rect.y0, 0), draw.rect.x1, draw.rect.y1};
      if (r.empty()) continue;
      // The unsigned casts rely on the steps above: the start is clamped to zero or more and empty
      // rectangles are skipped, so both differences are positive.
      set_pass_viewport(render, ViewportRect{static_cast<std::uint32_t>(r.x0), static_cast<std::uint32_t>(r.y0),
                                             static_cast<std::uint32_t>(r.x1 - r.x0),
                                             static_cast<std::uint32_t>(r.y1 - r.y0)});
      render.set_bind_group(0, draw.bind_group);
      // Three vertices make the full-screen triangle. The viewport maps it onto the rectangle, so
      // the scene image is scaled to fit there.
      render.draw(3);
    }
  });
  return pass;
}

}  // namespace vesk_render
