#pragma once
// The GPU presenter of one window or one offscreen target, built as far as its presented frame
// needs: the target, the render configuration, the two scene-viewport passes, the main UI layer's
// pipelines, the three blurs, the side-layer slots, the "ui-effect" pair and the presented frame's
// composite.
//
// The presented frame's composite is built here, after the 2D layers, because every 2D frame is
// composited through it: in the compositor's format, decoding sRGB exactly when that format is an
// sRGB format, into premultiplied alpha exactly when the caller's target is a window surface
// configured so (never offscreen).
//
// The window variant: the host makes the surface, its format, present mode and alpha mode, then
// calls frame_compositor_build with them and frame_compositor_reconfigure; both are public.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/compositor_targets.h"
#include "framework/gpu_render/gaussian_blur.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/quality_tier.h"
#include "framework/gpu_render/render_config.h"
#include "framework/gpu_render/render_error.h"
#include "framework/gpu_render/scene_viewport.h"
#include "framework/gpu_render/side_layer.h"
#include "framework/gpu_render/ui_composite.h"
#include "framework/gpu_render/ui_pipelines.h"

namespace vesk_render {

inline constexpr std::uint8_t kTargetStateNone = 255;

// The parts of the 2D layers this compositor holds so far.
struct CompositorLayers {
  UiPipelines ui;
  std::vector<GaussianBlur> blurs;  // three: 0 and 1 the blur jobs' result slots, 2 the effect groups
  SideLayerSlots side_layers;
  EffectTextures effects;
  std::uint8_t ui_render_mode = 1;
};

// What frame_compositor_build is asked for.
struct CompositorPartsRequest {
  std::shared_ptr<GpuContext> gpu;
  vesk_gpu::TextureFormat format;
  bool transparent = false;  // a window surface configured with premultiplied alpha
};

struct CompositorParts {
  SceneViewportPass viewport_pass;
  SceneViewportPass viewport_pass_rgba8;
  CompositorLayers layers;
  UiComposite composite;
};

// Each part awaited in turn; the first failure ends the build and releases what it made.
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

struct SurfacePresenter {
  std::shared_ptr<GpuContext> gpu;
  TextureWithView target;  // the offscreen "vesk-host-frame"
  TargetSize target_size;
  vesk_gpu::TextureFormat format;
  PresenterSettings settings;
  // A capture renders at its window's quality: this tier replaces the tier row's scale, shadow
  // map and sampling in every configuration, and survives every reconfigure.
  std::optional<QualityTier> fixed_base_tier;
  RenderConfig render_config;
  bool gpu_pass_timing = false;
  CompositorParts parts;
  std::uint8_t target_state = kTargetStateNone;
};

// An offscreen compositor in Rgba8UnormSrgb, its size scaled to the device limit; blocks until
// built. Settings {60, ladder off, tier 1}.
std::expected<SurfacePresenter, RenderError> frame_compositor_new(std::shared_ptr<GpuContext> gpu,
                                                                  std::uint32_t width, std::uint32_t height);
// The same with a fixed base tier and `target_fps` from the frame rate.
std::expected<SurfacePresenter, RenderError> frame_compositor_new(std::shared_ptr<GpuContext> gpu,
                                                                  std::uint32_t width, std::uint32_t height,
                                                                  QualityTier tier, float frame_rate);

// A new configuration (the old ladder, history, timer, timings and override dropped) and no
// target state.
void frame_compositor_reconfigure(SurfacePresenter& presenter, const PresenterSettings& settings);
// With the settings the presenter already holds.
void frame_compositor_reconfigure(SurfacePresenter& presenter);

}  // namespace vesk_render
