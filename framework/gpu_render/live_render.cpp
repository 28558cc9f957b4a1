#include "framework/gpu_render/live_render.h"

#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "framework/gpu_render/clear_color.h"
#include "framework/gpu_render/frame_prepare.h"
#include "framework/gpu_render/perf_overlay.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/scene_images.h"
#include "framework/gpu_render/scene_pass/view_cache_prune.h"
#include "framework/gpu_render/side_layer_encode.h"
#include "framework/gpu_render/ui_composite_pass.h"
#include "framework/gpu_render/ui_surfaces.h"
#include "framework/gpu_render/ui_text_bounds.h"

namespace vesk_render {

namespace {

constexpr std::string_view kEncoderLabel = "vesk-host-frame";

// The viewport renderers as the scene-viewport composite asks for them.
class ViewportRendererViews final : public PreparedSceneViews {
 public:
  explicit ViewportRendererViews(ViewportRenderers& renderers) : renderers_(renderers) {}
  const vesk_gpu::TextureViewHandle* resolved_color_view(std::string_view name) const override {
    SceneRenderer* renderer = find_viewport_renderer(renderers_, name);
    return renderer ? &renderer->resolved_color_view() : nullptr;
  }

 private:
  ViewportRenderers& renderers_;
};

// What the frame is drawn into: a window image (with the status it came with) or none.
struct FrameImage {
  std::optional<vesk_gpu::TextureHandle> texture;
  PresentStatus status = PresentStatus::presented;
};

void reconfigure_window(SurfacePresenter& presenter) {
  WindowSurfaceTarget& window = *presenter.window;
  window.configuration.width = presenter.target_size.width;
  window.configuration.height = presenter.target_size.height;
  window.surface.configure(presenter.gpu->device, window.configuration);
  window.configured_size = presenter.target_size;
}

// One reconfigure on a changed size, one acquire, and at most one retry after a reconfigure:
// a surface that keeps failing is the host's to handle through the status, never a loop here.
std::expected<FrameImage, RenderError> acquire_window_image(SurfacePresenter& presenter) {
  using vesk_gpu::SurfaceStatus;
  WindowSurfaceTarget& window = *presenter.window;
  if (window.configured_size != presenter.target_size) reconfigure_window(presenter);
  vesk_gpu::SurfaceFrame first = window.surface.current_texture();
  switch (first.status) {
    case SurfaceStatus::success_optimal:
      return FrameImage{std::move(first.texture), PresentStatus::presented};
    case SurfaceStatus::success_suboptimal:
      // The image is handed back at once so the reconfigure can replace the swapchain.
      window.surface.present();
      first.texture = {};
      break;
    case SurfaceStatus::outdated:
    case SurfaceStatus::lost:
      break;
    case SurfaceStatus::timeout:
      return FrameImage{std::nullopt, PresentStatus::timeout};
    case SurfaceStatus::error:
      return std::unexpected(RenderError(SurfaceImage{}));
  }
  reconfigure_window(presenter);
  vesk_gpu::SurfaceFrame second = window.surface.current_texture();
  switch (second.status) {
    case SurfaceStatus::success_optimal:
    case SurfaceStatus::success_suboptimal:
      return FrameImage{std::move(second.texture), PresentStatus::presented_after_reconfigure};
    case SurfaceStatus::timeout:
      return FrameImage{std::nullopt, PresentStatus::timeout};
    case SurfaceStatus::outdated:
      return FrameImage{std::nullopt, PresentStatus::outdated_again};
    case SurfaceStatus::lost:
      return FrameImage{std::nullopt, PresentStatus::lost_again};
    case SurfaceStatus::error:
      break;
  }
  return std::unexpected(RenderError(SurfaceImage{}));
}

std::vector<SceneViewportDraw> viewport_draws(const SurfacePresenter& presenter, const HostFrame& frame,
                                              const SceneViewportPass& pass, const PreparedSceneViews& views) {
  std::vector<SceneViewportDraw> draws;
  for (const SceneViewportRequest& view : frame.scene_viewports) {
    if (auto draw = scene_viewport_bind_group(presenter.gpu->device, pass, views, view.name, view.rect,
                                              presenter.target_size.width, presenter.target_size.height)) {
      draws.push_back(std::move(*draw));
    }
  }
  return draws;
}

// The root UI surface and the side layers brought up to date, and their crops; the root's view,
// none for a frame without ops.
std::expected<std::optional<vesk_gpu::TextureViewHandle>, RenderError> draw_ui_surfaces(
    SurfacePresenter& presenter, const HostFrame& frame, vesk_gpu::CommandEncoder& encoder) {
  CompositorLayers& layers = presenter.parts.layers;
  if (frame.ops.empty()) return std::optional<vesk_gpu::TextureViewHandle>();
  const GlyphSources sources =
      painter_glyph_sources(layers.glyph_caches, layers.font_stack, colour_page_side(layers.atlases));
  UiTextContext text{layers.text_runs, layers.glyph_caches, layers.font_stack, colour_page_side(layers.atlases)};
  EncodedTextBoxes boxes(text);
  UiSurfaceRenderer renderer = compositor_surface_renderer(layers, sources, &text, presenter.ui_stats);
  const TargetSize size = presenter.target_size;
  auto captured = capture_input({.ops = frame.ops,
                                 .clear_color = frame.clear_color,
                                 .scene_viewports = !frame.scene_viewports.empty(),
                                 .viewport_width = size.width,
                                 .viewport_height = size.height,
                                 .scale = frame.scale,
                                 .ui_render_mode = layers.ui_render_mode,
                                 .device_limit = presenter.gpu->limits.device.max_texture_dimension_2d,
                                 .text = &boxes,
                                 .atlases = &layers.atlases});
  if (!captured) return std::unexpected(std::move(captured.error()));
  if (auto drawn = encode_surface(renderer, encoder, "", captured->input); !drawn) {
    return std::unexpected(std::move(drawn.error()));
  }
  SideLayerSlots& side = layers.side_layers;
  for (std::optional<SideLayer>* slot : {&side.emissive_layer, &side.post_bypass_layer}) {
    if (auto drawn = encode_side_layer(renderer, *slot, encoder, captured->input); !drawn) {
      return std::unexpected(std::move(drawn.error()));
    }
  }
  const vesk_gpu::Device& device = presenter.gpu->device;
  RetainedSurface& root = layers.retained_surfaces.at("");
  update_viewport_crop(root, device, encoder, size.width, size.height, captured->margins);
  for (std::optional<SideLayer>* slot : {&side.emissive_layer, &side.post_bypass_layer}) {
    if (*slot) update_side_layer_crop(**slot, device, encoder, size.width, size.height, captured->margins);
  }
  return surface_output_view(root);
}

// A frame that fails after the UI was encoded drops the encoder, so the images it recorded are
// never drawn: the retained surfaces and side layers must not take them as last frame's, or the
// next frame (the host's retry after running out of memory, say) would skip redrawing them.
void forget_recorded_images(CompositorLayers& layers) {
  for (auto& [key, surface] : layers.retained_surfaces) surface.frame.reset();
  for (std::optional<SideLayer>* slot : {&layers.side_layers.emissive_layer, &layers.side_layers.post_bypass_layer}) {
    if (*slot) (*slot)->drawn = false;
  }
}

// Entries whose names no frame viewport carries.
template <class Map>
void prune_unnamed(Map& map, const HostFrame& frame) {
  std::vector<std::string_view> names;
  names.reserve(frame.scene_viewports.size());
  for (const SceneViewportRequest& view : frame.scene_viewports) names.push_back(view.name);
  prune_view_cache(map, names);
}

// After a submitted frame: every viewport renderer, then every scene target, ends its frame.
void end_scene_frames(ViewportRenderers& renderers, SceneTargets& targets) {
  for (auto& [name, renderer] : renderers) renderer->end_frame();
  for (auto& [name, target] : targets) target.renderer->end_frame();
}

// Each viewport renderer's latest pass timings stored under its name, then the views the frame no
// longer shows dropped.
void record_view_timings(ViewTimings& timings, const ViewportRenderers& renderers, const HostFrame& frame) {
  for (const auto& [name, renderer] : renderers) {
    if (std::optional<PassTimings> results = renderer->pass_timings()) {
      timings.insert_or_assign(name, std::move(*results));
    }
  }
  prune_unnamed(timings, frame);
}

}  // namespace

UiSurfaceRenderer compositor_surface_renderer(CompositorLayers& layers, const GlyphSources& glyph_sources,
                                              UiTextContext* text, UiFrameStats& frame_stats) {
  const std::optional<SideLayer>& bypass = layers.side_layers.post_bypass_layer;
  return {.frame = {.context = *layers.gpu,
                    .pipelines = layers.ui,
                    .vector_pipelines = layers.vector,
                    .blurs = layers.blurs,
                    .effects = layers.effects,
                    .layer_composite = &layers.layer_composite,
                    .frame_uniform = layers.frame_uniform,
                    .fallback = layers.empty_texture.view,
                    .atlases = layers.atlases,
                    .glyph_sources = glyph_sources,
                    .ramps = layers.ramps,
                    .images = layers.images,
                    .find_nested_surface_target = {}},
          .text = text,
          .font_fingerprint = layers.font_stack.fingerprint(),
          .ui_render_mode = layers.ui_render_mode,
          .post_bypass_active = bypass && bypass->active,
          .surfaces = layers.retained_surfaces,
          .root_changed = layers.root_changed,
          .damage_stats = layers.damage_stats,
          .frame_stats = frame_stats};
}

void prune_viewport_renderers(ViewportRenderers& renderers, const HostFrame& frame) { prune_unnamed(renderers, frame); }

namespace {

std::expected<PresentStatus, RenderError> present_unguarded(SurfacePresenter& presenter, const HostFrame& frame,
                                                            const vesk::Clock& clock) {
  const GpuContext& gpu = *presenter.gpu;
  const vesk_gpu::Device& device = gpu.device;
  CompositorLayers& layers = presenter.parts.layers;
  RenderConfig& config = presenter.render_config;

  prune_viewport_renderers(presenter.viewport_renderers, frame);
  // Images a worker has fitted to the device since the last frame count as registered now, before
  // this frame's damage is found.
  collect_fitted_images(layers.images);
  // Every early return below drops this encoder unsubmitted.
  vesk_gpu::CommandEncoder encoder = device.create_command_encoder(kEncoderLabel);
  GpuPassTimer* timer = config.pass_timer ? &*config.pass_timer : nullptr;
  const std::optional<std::uint32_t> slot = timer ? timer->begin(encoder) : std::nullopt;
  const auto mark = [&](std::string_view label) {
    if (timer && slot) timer->write(encoder, *slot, label);
  };

  if (auto done = encode_scene_images(presenter, frame, encoder, presenter.target_size); !done) {
    return std::unexpected(std::move(done.error()));
  }
  if (auto done = encode_scene_viewports(presenter, frame, encoder); !done) {
    return std::unexpected(std::move(done.error()));
  }
  if (auto faults = take_gpu_faults(gpu, true); !faults) return std::unexpected(std::move(faults.error()));
  mark("scenes");

  // The overlay's panel, painted before the UI work, from the views' timings of the last frames.
  update_perf_overlay(presenter, view_pass_timings(presenter.view_timings));

  // The post frame: the glow goes with the emissive layers, which product frames leave off.
  std::optional<PostBlock> post = frame.post_block;
  const bool post_frame = post && presenter.ui_post;
  if (post && !config.emissive_layers) post->emissive_glow = 0;
  if (std::optional<SideLayer>& emissive = layers.side_layers.emissive_layer) {
    const bool active = !frame.ops.empty() && post && post->emissive_glow != 0 && config.emissive_layers;
    if (!active) {
      emissive->has_content = false;
      emissive->drawn = false;
    }
    emissive->active = active;
  }
  // Only the post path draws the post-bypass layer: without it the root keeps those sections.
  set_post_bypass(layers, post_frame && !frame.ops.empty());

  const auto fail = [&](RenderError error) {
    forget_recorded_images(layers);
    return std::unexpected(std::move(error));
  };
  auto root_view = draw_ui_surfaces(presenter, frame, encoder);
  if (!root_view) return fail(std::move(root_view.error()));

  prune_surfaces(layers.retained_surfaces, frame.ops);
  age_text_runs(layers.text_runs);
  layers.images.changed_this_frame.clear();
  mark("ui");

  if (post_frame) {
    const bool emissive_active = layers.side_layers.emissive_layer && layers.side_layers.emissive_layer->active;
    presenter.ui_post->stack->ui_post_prepare(gpu, *post, emissive_active, presenter.target_size);
  }

  // The frame target.
  FrameImage image;
  vesk_gpu::TextureViewHandle view;
  if (presenter.window) {
    auto acquired = acquire_window_image(presenter);
    if (!acquired) return fail(std::move(acquired.error()));
    image = std::move(*acquired);
    if (!image.texture) {
      // Nothing to draw into: the work recorded so far still runs, so the scenes and surfaces
      // it updated match what the next frame assumes.
      device.submit_one(encoder.finish(kEncoderLabel));
      return image.status;
    }
    if (!*image.texture) {
      return fail(Backend{"present_with", "surface frame without a view"});
    }
    view = vesk_gpu::create_view(*image.texture);
  } else {
    view = presenter.target.view;
  }

  RenderGraph graph;
  GraphHandle target = graph.import_frame_target(view);
  const ViewportRendererViews views(presenter.viewport_renderers);
  const bool viewports = !frame.scene_viewports.empty();
  const vesk_math::Srgba clear{frame.clear_color[0], frame.clear_color[1], frame.clear_color[2],
                               frame.clear_color[3]};
  if (post_frame) {
    UiPost& ui_post = *presenter.ui_post;
    UiPostFrame inputs{.clear_color = frame.clear_color,
                       .viewport_draws = std::nullopt,
                       .root_view = *root_view,
                       .emissive_view = std::nullopt,
                       .viewport_pipeline = ui_post.viewport.pipeline};
    const SideLayerSlots& side = layers.side_layers;
    if (side.emissive_layer) inputs.emissive_view = side_layer_output_view(*side.emissive_layer);
    // Without ops the viewports pass is what clears the frame, as on the plain path.
    if (viewports || frame.ops.empty()) inputs.viewport_draws = viewport_draws(presenter, frame, ui_post.viewport, views);
    target = ui_post.stack->ui_post_pass(graph, target, presenter.target_size, inputs);
    // The bypassed sections go over the post stack's result, untouched by it.
    if (side.post_bypass_layer) {
      if (auto bypass = side_layer_output_view(*side.post_bypass_layer)) {
        target = add_ui_composite_pass(presenter.parts.composite, graph, *bypass, true, target, false);
      }
    }
  } else {
    if (viewports || frame.ops.empty()) {
      // This pass begins the frame: it clears the target, and the UI goes over it.
      const std::uint32_t pass = add_scene_viewports_pass(
          graph, {.pipeline = presenter.parts.viewport_pass.pipeline,
                  .viewports = viewport_draws(presenter, frame, presenter.parts.viewport_pass, views),
                  .target = target,
                  .target_ops = {.clear = srgb_clear_color(clear, presenter.format), .store = true}});
      target = graph.write(pass, target);
    }
    if (*root_view) {
      target = add_ui_composite_pass(presenter.parts.composite, graph, **root_view, true, target, !viewports);
    }
  }
  target = add_perf_overlay_pass(presenter, graph, target);
  auto ran = render_graph_compile_execute(std::move(graph), device, encoder, presenter.graph_pool,
                                          PassTimingContext{timer, "", slot});
  if (!ran) return fail(Backend{"present_with", render_graph_error_text(ran.error())});

  if (auto faults = take_gpu_faults(gpu, true); !faults) return fail(std::move(faults.error()));
  if (timer && slot) timer->resolve(encoder, *slot);
  device.submit_one(encoder.finish(kEncoderLabel));
  end_scene_frames(presenter.viewport_renderers, presenter.scene_targets);
  if (presenter.window) presenter.window->surface.present();
  quality_ladder_update(config, device, clock);
  if (presenter.gpu_pass_timing) record_view_timings(presenter.view_timings, presenter.viewport_renderers, frame);
  if (presenter.frames_presented != std::numeric_limits<std::uint64_t>::max()) ++presenter.frames_presented;
  return image.status;
}

}  // namespace

std::expected<PresentStatus, RenderError> present_with(SurfacePresenter& presenter, const HostFrame& frame,
                                                       const vesk::Clock& clock) {
  // Running out of host memory while recording is the frame's failure, as a GPU allocation that
  // fails is: the encoder is dropped unsubmitted and the next frame tries again.
  try {
    return present_unguarded(presenter, frame, clock);
  } catch (const std::bad_alloc&) {
    forget_recorded_images(presenter.parts.layers);
    return std::unexpected(RenderError(GpuFault(OutOfMemory{})));
  }
}

}  // namespace vesk_render
