#pragma once
// The GPU presenter of one window or one offscreen target: the target, the render configuration,
// the two scene-viewport passes, the 2D layers (compositor_layers.h) and the presented frame's
// composite.
//
// The presented frame's composite is built here, after the 2D layers, because every 2D frame is
// composited through it: in the compositor's format, decoding sRGB exactly when that format is an
// sRGB format, into premultiplied alpha exactly when the caller's target is a window surface
// configured so (never offscreen).
//
// The window variant: the host makes the surface, its format, present mode and alpha mode, then
// calls frame_compositor_build with them, surface_presenter_assemble with the surface and
// frame_compositor_reconfigure; all three are public. Only a window presenter's reconfigure
// publishes the device status.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu/surface.h"
#include "framework/gpu_render/compositor_layers.h"
#include "framework/gpu_render/compositor_targets.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/offscreen_scene_parts.h"
#include "framework/gpu_render/perf_overlay.h"
#include "framework/gpu_render/post_stack_port.h"
#include "framework/gpu_render/post_switches.h"
#include "framework/gpu_render/quality_tier.h"
#include "framework/gpu_render/render_config.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/scene_renderer_port.h"
#include "framework/gpu_render/scene_viewport.h"
#include "framework/gpu_render/ui_composite.h"
#include "framework/gpu_render/ui_frame_execute.h"
#include "framework/render/error.h"

namespace vesk_render {

inline constexpr std::uint8_t kTargetStateNone = 255;

// What frame_compositor_build is asked for.
struct CompositorPartsRequest {
  std::shared_ptr<GpuContext> gpu;
  vesk_gpu::TextureFormat format;
  bool transparent = false;  // a window surface configured with premultiplied alpha
  // The 2D layers' format capabilities; absent: the adapter's.
  std::optional<LayerCapabilities> capabilities = std::nullopt;
  // Builds the scene renderer's parts; absent: the default port's empty set.
  std::shared_ptr<const OffscreenScenePort> scene_port = nullptr;
};

struct CompositorParts {
  SceneViewportPass viewport_pass;
  OffscreenSceneParts scene_parts;
  SceneViewportPass viewport_pass_rgba8;
  CompositorLayers layers;
  UiComposite composite;
};

// Each part awaited in turn: the scene-viewport pass for the format, the offscreen scene parts, the
// Rgba8Unorm pass, the 2D layers, the presented frame's composite. The first failure ends the
// build and releases what it made.
class FrameCompositorBuild {
 public:
  explicit FrameCompositorBuild(CompositorPartsRequest request);
  FrameCompositorBuild(FrameCompositorBuild&&) noexcept;
  FrameCompositorBuild& operator=(FrameCompositorBuild&&) noexcept;
  ~FrameCompositorBuild();
  std::optional<std::expected<CompositorParts, RenderError>> poll(const vesk::Waker& waker);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
inline FrameCompositorBuild frame_compositor_build(CompositorPartsRequest request) {
  return FrameCompositorBuild(std::move(request));
}

// The window surface a host presenter draws into, as the host configured it.
struct WindowSurfaceTarget {
  vesk_gpu::Surface surface;
  vesk_gpu::SurfaceConfiguration configuration;
  TargetSize configured_size;  // the size of the last configure
};

struct SurfacePresenter {
  std::shared_ptr<GpuContext> gpu;
  // The host frame: the offscreen target, or the window's frame at its surface size.
  TextureWithView target;
  TargetSize target_size;
  std::optional<WindowSurfaceTarget> window;  // set by the host for a window presenter
  vesk_gpu::TextureFormat format;
  PresenterSettings settings;
  // A capture renders at its window's quality: this tier replaces the tier row's scale, shadow
  // map and sampling in every configuration, and survives every reconfigure.
  std::optional<QualityTier> fixed_base_tier;
  RenderConfig render_config;
  bool gpu_pass_timing = false;
  PerfOverlay perf_overlay;  // set with gpu_pass_timing; disabled in a new compositor
  // The device's pipeline cache, which every pipeline built for the compositor goes through
  // (Dawn has no driver-level cache object to carry beside it).
  std::shared_ptr<PipelineCache> pipeline_cache;
  CompositorParts parts;
  std::uint8_t target_state = kTargetStateNone;

  // What the per-frame prepare keeps (frame_prepare.h). The ports make the scene renderers and
  // the post stack: surface_presenter_assemble installs the offscreen scene target's and the
  // real stack's; null stands for the default ports, which refuse both.
  std::shared_ptr<const SceneRendererPort> scene_renderers;
  std::shared_ptr<const PostStackPort> post_stacks;
  ViewportRenderers viewport_renderers;
  SceneTargets scene_targets;
  std::optional<QualityTier> applied_tier;  // the tier last applied to every scene
  std::optional<UiPost> ui_post;
  // The 3D post switches in force; the memory ladder lowers them with its rungs.
  PostSwitches post_switches;
  // The scene images of the last frame: rendered, left as they were, listed by the frame.
  struct SceneImageCounters {
    std::uint32_t encoded = 0, reused = 0, listed = 0;
    bool operator==(const SceneImageCounters&) const = default;
  } scene_image_counters;

  // What the live renderer keeps (live_render.h).
  TransientPool graph_pool;   // the frame graph's transient textures
  UiFrameStats ui_stats;      // added to by every UI draw
  ViewTimings view_timings;   // the shown viewports' latest pass timings, while timing is on
  std::uint64_t frames_presented = 0;  // saturating
};

// A presenter over built parts, configured from `settings`: what frame_compositor_new does after
// its build, and what the host does for a window (with `window` set). The host frame is made at
// `size`, raised to 1 per side.
SurfacePresenter surface_presenter_assemble(std::shared_ptr<GpuContext> gpu, vesk_gpu::TextureFormat format,
                                            CompositorParts parts, TargetSize size,
                                            std::optional<WindowSurfaceTarget> window,
                                            const PresenterSettings& settings, bool gpu_pass_timing = false,
                                            std::optional<QualityTier> fixed_base_tier = std::nullopt);

// An offscreen compositor in Rgba8UnormSrgb, its size scaled to the device limit; blocks until
// built. Settings {60, ladder off, tier 1}.
std::expected<SurfacePresenter, RenderError> frame_compositor_new(std::shared_ptr<GpuContext> gpu,
                                                                  std::uint32_t width, std::uint32_t height);
// The same with a fixed base tier and `target_fps` from the frame rate.
std::expected<SurfacePresenter, RenderError> frame_compositor_new(std::shared_ptr<GpuContext> gpu,
                                                                  std::uint32_t width, std::uint32_t height,
                                                                  QualityTier tier, float frame_rate);

// A new configuration (the old ladder, history, timer, timings and override dropped) and no
// target state; a window presenter then publishes what its device can sample (device_status.h).
void frame_compositor_reconfigure(SurfacePresenter& presenter, const PresenterSettings& settings);
// With the settings the presenter already holds.
void frame_compositor_reconfigure(SurfacePresenter& presenter);

// Switches GPU pass timestamps: stores the flag, and keeps a pass timer exactly when the flag is
// on or the configuration runs a quality ladder (made when missing; a device without timestamp
// queries has none); switched off, the collected timings go. The performance overlay, which
// shows those timings, follows the same switch (switch_perf_overlay).
void frame_compositor_set_gpu_pass_timing(SurfacePresenter& presenter, bool on);

}  // namespace vesk_render
