/*
 * Turns a frame's camera layers into render graph passes and composites. add_camera_layer_passes
 * only declares resources, reads and writes, and gives each pass a body closure; the closures look
 * up texture views by resource index once the graph executes. Each graph.write returns a new
 * version, and storing it back into `io` is what makes later passes follow the earlier ones.
 * Layers kept out of the post chain are returned as deferred composites, which the caller hands to
 * add_layer_composite_outputs with the colour to draw over. Both kinds of composite use the same
 * body and differ in the composite object, the destination and its size.
 */
#include "framework/gpu_render/frame_renderer/camera_layer_passes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include "framework/base/fatal.h"
#include "framework/gpu_render/frame_renderer/scene_color_passes.h"
#include "framework/gpu_render/layer_composite.h"
#include "framework/gpu_render/render_bundle/draw_sink.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/scene_pass/scene_draw.h"
#include "framework/paint/software/transition_composite.h"

namespace vesk_render {
namespace camera_layer_passes_detail {

namespace c = vesk_gpu::c;

constexpr std::string_view kAlbedoMissing = "ScenePass::bind_albedo runs at presenter creation";
// The frame renderer builds both composites with itself: a missing one is a construction fault.
constexpr std::string_view kNoComposite = "the scene frame renderer has no layer composite";

// Written as a negated comparison so that NaN gives 0 as negative values do. Taking the minimum
// before the cast keeps the conversion in range: with size 1920, a value of 2000 gives 1920 and -3
// gives 0.
std::uint32_t clamped_edge(double value, std::uint32_t size) {
  if (!(value > 0.0)) return 0;
  return static_cast<std::uint32_t>(std::min(value, static_cast<double>(size)));
}

// Textures made here have the whole render size even for a layer with a small viewport. The
// layer's rectangle therefore means the same pixels in its own texture as in the scene colour, and
// the composite needs no offset.
GraphHandle layer_transient(RenderGraph& graph, std::string name, const CameraLayerGraph& io,
                            vesk_gpu::TextureFormat format, std::uint32_t samples, c::WGPUFlags usage) {
  return graph.add_resource(std::move(name), TransientResource{GraphTextureDesc{.width = io.width,
                                                                                .height = io.height,
                                                                                .mip_level_count = 1,
                                                                                .sample_count = samples,
                                                                                .format = format,
                                                                                .usage = usage}});
}

// The current version of the opaque colour's copy, when the split passes made one.
std::optional<GraphHandle> color_copy_of(const RenderGraph& graph) {
  // The handle combines the resource's index with its last version, so the search must run after
  // the copy's pass was added. A resource without versions is skipped, as size() - 1 would wrap
  // around.
  for (std::uint32_t i = 0; i < graph.resources.size(); ++i) {
    const GraphResource& resource = graph.resources[i];
    if (resource.name == "scene-color-copy" && !resource.versions.empty()) {
      return GraphHandle{i, static_cast<std::uint32_t>(resource.versions.size() - 1)};
    }
  }
  return std::nullopt;
}

const vesk_gpu::TextureViewHandle& view_of(const PassContext& ctx, std::uint32_t resource) {
  return graph_bound_resource(ctx.resources, resource).view;
}

// Both of a layer's passes draw within its rectangle: the depth, motion and ids its prepass
// writes must lie under the pixels its colour pass tests and shades.
void set_layer_viewport(vesk_gpu::RenderPass& render, const LayerPixelRect& rect) {
  set_pass_viewport(render, ViewportRect{rect.x, rect.y, rect.width, rect.height});
}

// What one "layer" pass draws into (resource indices) and how.
struct LayerTargets {
  std::uint32_t color = 0;  // "layer-color" or "scene-color"
  bool clear_color = false;
  std::uint32_t depth = 0;  // single-sample: the prepass's depth; multisampled: the pair's depth
  bool clear_depth = false;
  std::optional<std::uint32_t> msaa_color;  // multisampled: drawn here, resolved into `color`
  std::optional<std::uint32_t> copy;
};

// The body holds `pass` by reference and the rest by value, so the scene pass has to live until
// the graph has run. Targets are indices and not views because the views come from the context of
// the execution.
PassBody layer_body(ScenePass& pass, std::uint32_t index, std::optional<LayerPixelRect> rect, LayerTargets targets) {
  return [&pass, index, rect, targets](PassContext& ctx) {
    namespace d = camera_layer_passes_detail;
    if (!pass.albedo || !pass.group0.unshadowed) vesk::fatal(d::kAlbedoMissing);
    // Transparent black leaves the destination unchanged wherever the layer draws nothing, since
    // the composite blends premultiplied colour. Without a clear the attachment is loaded, which
    // is what a layer drawing straight into the scene colour needs.
    const std::optional<vesk_gpu::ClearColor> clear =
        targets.clear_color ? std::optional(vesk_gpu::ClearColor{0, 0, 0, 0}) : std::nullopt;
    // When multisampled, the draws and the clear go to `msaa_color`, and `color` only receives the
    // resolve. Otherwise `color` is the attachment itself and the resolve target stays empty.
    const std::array<vesk_gpu::ColorAttachment, 1> colors{vesk_gpu::ColorAttachment{
        .view = targets.msaa_color ? d::view_of(ctx, *targets.msaa_color) : d::view_of(ctx, targets.color),
        .resolve_target = targets.msaa_color ? d::view_of(ctx, targets.color) : vesk_gpu::TextureViewHandle{},
        .clear = clear,
        // The multisampled colour only feeds its resolve.
        .store = !targets.msaa_color}};
    vesk_gpu::DepthAttachment depth{.view = d::view_of(ctx, targets.depth)};
    // A single-sample layer leaves `clear_depth` false even when it has its own depth: its prepass
    // already cleared and filled that texture, and a second clear would throw the result away. A
    // multisampled layer has no prepass, so its own depth is cleared here.
    if (targets.clear_depth) depth.clear = 1.0f;
    // A multisampled layer's own depth serves this pass only (and may be transient).
    depth.store = !(targets.msaa_color && targets.clear_depth);
    vesk_gpu::RenderPass render = begin_render_pass_labelled(ctx.encoder, "layer", colors, depth);
    // Without a rectangle the pass keeps its default viewport, the whole attachment.
    if (rect) d::set_layer_viewport(render, *rect);
    const SceneDrawSources sources = scene_draw_sources(pass);
    const vesk_gpu::BindGroupHandle& lights = pass.lights_group;
    vesk_gpu::BindGroupHandle refracting;
    // The group with the colour copy is made only when the layer has transmissive draws and a copy
    // exists. None of the passes added in this file writes the copy, so refraction does not show
    // what the layers themselves drew.
    if (targets.copy) refracting = scene_lights_group_with_color(pass, ctx.device, &d::view_of(ctx, *targets.copy));
    RenderPassSink sink(render);
    // Recording order matters here: the layer's main lists come first, then transmissive draws,
    // then translucent ones blended over both.
    draw_layer_lists(sources, sink, index, lights);
    draw_layer_transmissive(sources, sink, index, refracting ? refracting : lights);
    draw_layer_translucent(sources, sink, index, lights);
  };
}

// What one "layer-prepass" writes (resource indices): its depth, and for a layer drawn into the
// scene colour the frame's motion vectors and layer ids where they exist. Both are loaded: the
// main view's values stay wherever the layer draws nothing.
struct LayerPrepassTargets {
  std::optional<LayerPixelRect> rect;  // the layer's viewport, as its colour pass draws it
  std::uint32_t depth = 0;
  bool clear_depth = false;
  std::optional<std::uint32_t> motion;
  // Set only together with `motion`. The body picks its outputs from this field first, so an id
  // without motion would give one attachment to draws that write two.
  std::optional<std::uint32_t> layer_id;
};

PassBody layer_prepass_body(ScenePass& pass, std::uint32_t index, LayerPrepassTargets targets) {
  return [&pass, index, targets](PassContext& ctx) {
    namespace d = camera_layer_passes_detail;
    vesk_gpu::DepthAttachment depth{.view = d::view_of(ctx, targets.depth)};
    if (targets.clear_depth) depth.clear = 1.0f;
    // The layer's colour pass loads this depth, so it must be stored whether it was cleared here
    // or belongs to the scene.
    depth.store = true;
    std::vector<vesk_gpu::ColorAttachment> colors;
    // The order of this list fixes the attachment slots: motion is slot 0 and the layer id slot 1.
    // It has to agree with the outputs chosen below; with neither target the pass has no colour
    // attachments and uses depth_only.
    for (const std::optional<std::uint32_t>& target : {targets.motion, targets.layer_id}) {
      if (target) colors.push_back({.view = d::view_of(ctx, *target), .clear = std::nullopt, .store = true});
    }
    const PrepassOutputs outputs = targets.layer_id ? PrepassOutputs::motion_and_layer
                                   : targets.motion ? PrepassOutputs::motion
                                                    : PrepassOutputs::depth_only;
    vesk_gpu::RenderPass render = begin_render_pass_labelled(ctx.encoder, "layer-prepass", colors, depth);
    if (targets.rect) d::set_layer_viewport(render, *targets.rect);
    RenderPassSink sink(render);
    draw_layer_depth(scene_draw_sources(pass), sink, index, outputs);
  };
}

// The premultiplied layer over `destination` within `rect`: the composite's crossfade at full
// progress with the layer on both sides gives the layer itself, and the pipeline blends it over.
PassBody composite_body(const LayerComposite& composite, std::uint32_t layer, std::uint32_t destination,
                        LayerPixelRect rect, std::uint32_t target_width, std::uint32_t target_height) {
  // `composite` is held by reference and must outlive the graph's execution. `layer` and
  // `destination` must be different textures, since a pass cannot sample the texture it renders
  // to.
  return [&composite, layer, destination, rect, target_width, target_height](PassContext& ctx) {
    namespace d = camera_layer_passes_detail;
    const vesk_gpu::TextureViewHandle& source = d::view_of(ctx, layer);
    // Changes origin and size into corners with an exclusive end: x = 10 and width = 20 become x0
    // = 10 and x1 = 30. The same corners serve as the transition's bounds and as the only
    // rectangle drawn.
    const PixelRect pixels{static_cast<std::int32_t>(rect.x), static_cast<std::int32_t>(rect.y),
                           static_cast<std::int32_t>(rect.x + rect.width),
                           static_cast<std::int32_t>(rect.y + rect.height)};
    vesk_paint::software::TransitionParams transition;
    transition.mode = 0;
    transition.progress = 1.0f;
    transition.x0 = pixels.x0;
    transition.y0 = pixels.y0;
    transition.x1 = pixels.x1;
    transition.y1 = pixels.y1;
    const LayerSet layers{.outgoing = source, .incoming = source, .mask = source, .mask_rect = {}, .clip = std::nullopt};
    const PixelRect rectangles[] = {pixels};
    layer_composite_pass(composite, ctx.device, ctx.encoder, d::view_of(ctx, destination), transition, layers,
                         rectangles, target_width, target_height);
  };
}

}  // namespace camera_layer_passes_detail

// Edges round outwards so that a partly covered pixel belongs to the layer. At width 101, x0 =
// 0.25 gives floor(25.25) = 25 and x1 = 0.5 gives ceil(50.5) = 51, so the width is 26. Two
// viewports sharing an edge can thus overlap by one pixel.
LayerPixelRect layer_pixel_rect(const std::optional<camera::LayerViewport>& viewport, std::uint32_t width,
                                std::uint32_t height) {
  namespace d = camera_layer_passes_detail;
  if (!viewport) return {0, 0, width, height};
  const std::uint32_t x = d::clamped_edge(std::floor(double{viewport->x0} * width), width);
  const std::uint32_t right = d::clamped_edge(std::ceil(double{viewport->x1} * width), width);
  const std::uint32_t y = d::clamped_edge(std::floor(double{viewport->y0} * height), height);
  const std::uint32_t bottom = d::clamped_edge(std::ceil(double{viewport->y1} * height), height);
  // An inverted viewport, or one wholly outside the render, gets size 0; the unsigned subtraction
  // would otherwise wrap to a huge width or height.
  return {x, y, right > x ? right - x : 0, bottom > y ? bottom - y : 0};
}

// A layer holding nothing but outlines still counts as drawn and gets its passes.
bool layer_has_draws(const ViewDrawRanges& lists) {
  return !lists.opaque_static.empty() || !lists.opaque_skinned.empty() || !lists.transmissive.empty() ||
         !lists.translucent.empty() || !lists.outline_static.empty() || !lists.outline_skinned.empty();
}

std::vector<DeferredLayerComposite> add_camera_layer_passes(RenderGraph& graph, FrameRenderer& frame,
                                                            CameraLayerGraph& io) {
  namespace d = camera_layer_passes_detail;
  namespace c = vesk_gpu::c;
  std::vector<DeferredLayerComposite> deferred;
  // Without a scene pass or its pipelines the graph and `io` stay as they were, and the caller
  // gets an empty list.
  if (!frame.scene_pass || !frame.scene_pass->pipelines) return deferred;
  ScenePass& pass = *frame.scene_pass;
  const std::uint32_t samples = pass.pipelines->sample_count();
  const vesk_gpu::TextureFormat color_format = pass.config.color_format;
  const vesk_gpu::TextureFormat depth_format{vesk_gpu::FormatKind::depth32_float};
  const c::WGPUFlags sampled = c::texture_usage::RenderAttachment | c::texture_usage::TextureBinding;
  const std::optional<GraphHandle> copy = d::color_copy_of(graph);
  const std::vector<ViewDrawRanges>& lists = pass.frame_lists.layers;
  for (std::uint32_t index = 0; index < io.layers.size(); ++index) {
    // `index` is the layer's position in both `io.layers` and the frame lists, and the pass bodies
    // use it to find their draws. Skipping a layer must therefore not renumber those after it.
    if (index >= lists.size() || !layer_has_draws(lists[index])) continue;
    const camera::CameraLayer& layer = io.layers[index];
    const LayerPixelRect rect = layer_pixel_rect(layer.viewport, io.width, io.height);
    // Kept apart from `rect`, which is the full render when the layer has no viewport: the pass
    // bodies set a viewport only for a layer that has one, while the composite needs a rectangle
    // either way.
    const std::optional<LayerPixelRect> viewport = layer.viewport ? std::optional(rect) : std::nullopt;
    // A capture draws layers outside post into the scene colour too, so then nothing is deferred.
    const bool after_post = !layer.post && !io.capture;
    const bool own_depth = std::holds_alternative<camera::layer_depth::Clear>(layer.depth);
    // Declared as a graph read only for layers with transmissive draws, so that other layers do
    // not depend on the copy.
    const bool reads_copy = copy && !lists[index].transmissive.empty();
    d::LayerTargets targets;
    std::optional<GraphHandle> layer_color;
    if (samples < 2) {
      std::optional<GraphHandle> layer_depth;
      if (own_depth) layer_depth = d::layer_transient(graph, "layer-depth", io, depth_format, 1, sampled);
      const std::uint32_t prepass = graph.add_pass("layer-prepass");
      GraphHandle depth;
      if (layer_depth) {
        depth = graph.write(prepass, *layer_depth);
      } else {
        // The layer adds its depth to the scene's, and a later layer sharing that depth is tested
        // against it as well.
        io.scene_depth = graph.write(prepass, io.scene_depth);
        depth = io.scene_depth;
      }
      d::LayerPrepassTargets prepass_targets;
      prepass_targets.rect = viewport;
      prepass_targets.depth = depth.resource;
      prepass_targets.clear_depth = own_depth;
      // A layer drawn after post is absent from the scene colour. Writing its motion or id would
      // mark pixels that still show the main view.
      if (!after_post) {
        if (io.motion) {
          io.motion = graph.write(prepass, *io.motion);
          prepass_targets.motion = io.motion->resource;
        }
        if (io.layer_id && io.motion) {
          io.layer_id = graph.write(prepass, *io.layer_id);
          prepass_targets.layer_id = io.layer_id->resource;
        }
      }
      graph.set_body(prepass, d::layer_prepass_body(pass, index, prepass_targets));
      if (after_post) layer_color = d::layer_transient(graph, "layer-color", io, color_format, 1, sampled);
      const std::uint32_t id = graph.add_pass("layer");
      if (reads_copy) graph.read(id, *copy);
      // The colour pass attaches the depth as well, so it declares a second write. This moves the
      // handle on from the prepass's version and orders the two passes.
      depth = graph.write(id, depth);
      if (!layer_depth) io.scene_depth = depth;
      if (layer_color) {
        layer_color = graph.write(id, *layer_color);
        targets.color = layer_color->resource;
        // Only the layer's own texture is cleared; clearing the scene colour would erase the main
        // view and the layers before it.
        targets.clear_color = true;
      } else {
        io.scene_color = graph.write(id, io.scene_color);
        targets.color = io.scene_color.resource;
      }
      targets.depth = depth.resource;
      if (reads_copy) targets.copy = copy->resource;
      graph.set_body(id, d::layer_body(pass, index, viewport, targets));
    } else {
      // A multisampled layer resolves into its own texture even when it belongs to post, because a
      // resolve replaces the whole target and would overwrite the scene colour. The composite then
      // blends it in. This path adds no prepass, so `io.motion` and `io.layer_id` keep their
      // versions.
      layer_color = d::layer_transient(graph, "layer-color", io, color_format, 1, sampled);
      const c::WGPUFlags msaa_usage = msaa_attachment_usage(io.transient_attachments);
      GraphHandle msaa_color = d::layer_transient(graph, "layer-msaa-color", io, color_format, samples, msaa_usage);
      std::optional<GraphHandle> msaa_depth;
      if (own_depth) msaa_depth = d::layer_transient(graph, "layer-msaa-depth", io, depth_format, samples, msaa_usage);
      const std::uint32_t id = graph.add_pass("layer");
      if (reads_copy) graph.read(id, *copy);
      layer_color = graph.write(id, *layer_color);
      msaa_color = graph.write(id, msaa_color);
      // A layer clearing depth uses its own multisampled texture. Any other writes the scene's,
      // which layer_body then stores so that the next layer can load it.
      if (msaa_depth) {
        msaa_depth = graph.write(id, *msaa_depth);
      } else if (io.msaa_depth) {
        io.msaa_depth = graph.write(id, *io.msaa_depth);
      }
      const std::optional<GraphHandle>& depth = msaa_depth ? msaa_depth : io.msaa_depth;
      // Reached when a layer shares the scene's depth but the caller put no `msaa_depth` into
      // `io`.
      if (!depth) vesk::fatal("a multisampled camera layer has no depth to draw against");
      targets = {.color = layer_color->resource,
                 .clear_color = true,
                 .depth = depth->resource,
                 .clear_depth = own_depth,
                 .msaa_color = msaa_color.resource,
                 .copy = reads_copy ? std::optional(copy->resource) : std::nullopt};
      graph.set_body(id, d::layer_body(pass, index, viewport, targets));
      if (!after_post) {
        if (!frame.hdr_layer_composite) vesk::fatal(d::kNoComposite);
        // Added right after the layer's pass, so the next layer finds this one already blended
        // into the scene colour.
        const std::uint32_t composite = graph.add_pass("layer-composite");
        graph.read(composite, *layer_color);
        io.scene_color = graph.write(composite, io.scene_color);
        graph.set_body(composite, d::composite_body(*frame.hdr_layer_composite, layer_color->resource,
                                                    io.scene_color.resource, rect, io.width, io.height));
        layer_color.reset();
      }
    }
    // Both branches above leave a colour texture for a layer drawn after post. The handle is the
    // version its pass wrote, so the later composite's read depends on that pass.
    if (after_post && layer_color) {
      deferred.push_back({.color = *layer_color, .viewport = layer.viewport.has_value(), .rect = rect});
    }
  }
  return deferred;
}

GraphHandle add_layer_composite_outputs(RenderGraph& graph, const FrameRenderer& frame,
                                        std::span<const DeferredLayerComposite> composites, GraphHandle final_color,
                                        std::uint32_t render_width, std::uint32_t render_height,
                                        std::uint32_t target_width, std::uint32_t target_height) {
  namespace d = camera_layer_passes_detail;
  // Each round writes the version returned by the one before, which stacks the layers in list
  // order with the last on top. Without composites `final_color` is returned unchanged, and the
  // output composite is not required.
  for (const DeferredLayerComposite& composite : composites) {
    if (!frame.output_layer_composite) vesk::fatal(d::kNoComposite);
    const std::uint32_t id = graph.add_pass("layer-composite-output");
    graph.read(id, composite.color);
    final_color = graph.write(id, final_color);
    const LayerPixelRect rect = composite.viewport ? composite.rect : LayerPixelRect{0, 0, render_width, render_height};
    graph.set_body(id, d::composite_body(*frame.output_layer_composite, composite.color.resource,
                                         final_color.resource, rect, target_width, target_height));
  }
  return final_color;
}

// A transient attachment can neither be loaded nor stored. This is why layer_body clears the
// layer's own multisampled pair and discards both at the end of the pass.
vesk_gpu::c::WGPUFlags msaa_attachment_usage(bool transient) {
  namespace usage = vesk_gpu::c::texture_usage;
  return usage::RenderAttachment | (transient ? usage::TransientAttachment : 0u);
}

// Looks only at how layers treat depth and not at whether they have draws, so a layer without
// draws can also make this true. With 4 samples and one layer keeping the depth the result is
// true; with 1 sample or no layers it is false.
bool layers_read_scene_msaa_depth(std::span<const camera::CameraLayer> layers, std::uint32_t samples) {
  return samples >= 2 && std::any_of(layers.begin(), layers.end(), [](const camera::CameraLayer& layer) {
           return !std::holds_alternative<camera::layer_depth::Clear>(layer.depth);
         });
}

}  // namespace vesk_render
