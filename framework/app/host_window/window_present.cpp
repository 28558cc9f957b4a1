/*
 * Takes one window through one present and reports what came of it. `present_window_frame` applies
 * the current display metrics, then branches on the presenter slot. Both branches produce the
 * surface frame first and read the geometry afterwards; the GPU side then sizes its target and
 * draws the frame's ops and scene layers, while the CPU side hands over finished canvas pixels.
 * The surface frame state in the window is what the producing and the drawing steps share, so
 * production has to come first.
 */
#include "framework/app/host_window/window_present.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/app/host_window/window_metrics.h"
#include "framework/app/present/gpu_present.h"
#include "framework/gpu_render/compositor_targets.h"

namespace vesk_app {
namespace {

// The drawable of the physical size, within the device's largest 2D texture; the host frame
// target follows it when it changes (the live renderer reconfigures the surface to it).
void set_drawable_size(GpuSurfacePresenter& presenter, PixelSize physical) {
  vesk_render::SurfacePresenter& compositor = presenter.compositor;
  // Without a GPU the limit passed on is 1; the resulting size is still recorded, but no target is
  // made.
  const std::uint32_t limit = compositor.gpu ? compositor.gpu->limits.device.max_texture_dimension_2d : 1;
  const vesk_render::TargetSize size = vesk_render::host_frame_size(physical.width, physical.height, limit);
  // An unchanged size keeps the existing target, so calling this on each present does not allocate
  // a texture each time.
  if (size == compositor.target_size) return;
  compositor.target_size = size;
  // Replaces a target that already has a texture; one that was never made is not created here.
  if (compositor.gpu && compositor.target.texture) {
    compositor.target =
        vesk_render::create_host_frame_target(compositor.gpu->device, size.width, size.height, compositor.format);
  }
}

// Half away from zero, NaN as 0, within the i32 range.
std::int32_t frame_unit_edge(float value) {
  if (std::isnan(value)) return 0;
  // Rounded and clamped in double, which holds both i32 limits exactly. A float would turn
  // 2147483647 into 2147483648, which the cast cannot represent.
  const double rounded = std::round(static_cast<double>(value));
  return static_cast<std::int32_t>(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

WindowGeometry current_geometry(const PresenterSlot& slot) { return presenter_geometry(slot).value_or(WindowGeometry{}); }

std::expected<WindowPresentResult, PresentError> present_on_gpu(HostWindow& window, GpuSurfacePresenter& presenter,
                                                                const SurfaceFrameWindow& frame_window,
                                                                const vesk::Clock& clock) {
  SurfaceFrameState& state = window.surface_frame;
  // A failure here returns before the geometry is read or the target touched, so the drawable
  // keeps its size.
  auto report = produce_surface_frame(state, frame_window, true);
  if (!report) return std::unexpected(std::move(report.error()));
  const WindowGeometry geometry = current_geometry(window.presenter);
  WindowPresentResult result{*report, kGpuPresenterName, geometry.width_px, geometry.height_px,
                             PresentOutcome::zero_size};
  // The surface frame has been produced by now, so its report goes back with the `zero_size`
  // outcome although nothing is drawn.
  if (geometry.width_px == 0 || geometry.height_px == 0) return result;
  set_drawable_size(presenter, {geometry.width_px, geometry.height_px});
  // From here the result gives the target's size, which the device limit can make smaller than the
  // window's geometry.
  result.width = presenter.compositor.target_size.width;
  result.height = presenter.compositor.target_size.height;
  auto drawn = draw_gpu_host_frame(presenter, window_frame_input(window, window_scene_info(state)), clock);
  if (!drawn) return std::unexpected(std::move(drawn.error()));
  result.outcome = *drawn;
  return result;
}

std::expected<WindowPresentResult, PresentError> present_on_cpu(HostWindow& window,
                                                                const SurfaceFrameWindow& frame_window) {
  SurfaceFrameState& state = window.surface_frame;
  auto report = produce_surface_frame(state, frame_window, false);
  if (!report) return std::unexpected(std::move(report.error()));
  const WindowGeometry geometry = current_geometry(window.presenter);
  const auto& canvas = state.canvas;
  // Pixels, sequence number and damage all come from the frame just produced, so the change
  // described is the one between these pixels and their predecessors. The flag tells the presenter
  // whether the frame places scene layers.
  auto outcome = present_cpu_frame(window.presenter, geometry, canvas.pixels, canvas.width, canvas.height,
                                   !state.placed_layers.empty(), CpuFrameChange{report->frame_sequence, report->damage});
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  return WindowPresentResult{*report, kCpuPresenterName, geometry.width_px, geometry.height_px, *outcome};
}

}  // namespace

std::optional<WindowSceneInfo> window_scene_info(const SurfaceFrameState& state) {
  // Embedded layers alone are enough for a result; its `views` are then empty and its `images` are
  // not.
  if (state.placed_layers.empty() && state.embedded_layers.empty()) return std::nullopt;
  WindowSceneInfo info;
  for (const PlacedSceneLayer& placed : state.placed_layers) {
    // Each edge is rounded on its own rather than as an origin and a size, so two layers that
    // share an edge at 100.5 both put it at 101 and leave no gap.
    const LayerRect& r = placed.rect;
    info.views.push_back({placed.layer.name, vesk_render::SceneFrame{placed.layer.frame},
                          vesk_render::PixelRect{frame_unit_edge(r[0]), frame_unit_edge(r[1]), frame_unit_edge(r[2]),
                                                 frame_unit_edge(r[3])}});
  }
  for (const SceneLayer& embedded : state.embedded_layers) {
    info.images.push_back({embedded.name, vesk_render::SceneFrame{embedded.frame}, embedded.revision});
  }
  // False for a frame without ops, so that a frame made of scene layers alone can be told from one
  // with UI in it.
  info.ui_painted = !state.frame_ops.empty();
  return info;
}

GpuFrameInput window_frame_input(const HostWindow& window, std::optional<WindowSceneInfo> scenes) {
  const SurfaceFrameState& state = window.surface_frame;
  const UiHostState& host = window.product_root.ui_host;
  return GpuFrameInput{state.frame_ops,  state.background,   state.frame_width,      state.frame_height,
                       &host.text_context, std::move(scenes), host.render_environment};
}

std::expected<WindowPresentResult, PresentError> present_window_frame(HostWindow& window,
                                                                      const SurfaceFrameWindow& frame_window,
                                                                      const vesk::Clock& clock) {
  // Applied before the frame is produced, so that a scale that changed since the last present
  // already counts for this one. Missing or invalid geometry keeps the previous metrics.
  if (const auto geometry = presenter_geometry(window.presenter); geometry && geometry->valid) {
    apply_display_metrics(window, *geometry);
  }
  if (auto* gpu = std::get_if<GpuPresenterState>(&window.presenter); gpu != nullptr && gpu->presenter) {
    // Held here: a failed present may be followed by the host replacing the presenter.
    const std::shared_ptr<GpuSurfacePresenter> presenter = gpu->presenter;
    return present_on_gpu(window, *presenter, frame_window, clock);
  }
  // A GPU slot that gets this far has lost its presenter. It must be caught here, or it would fall
  // through to the CPU path below.
  if (std::holds_alternative<NoPresenter>(window.presenter) ||
      std::holds_alternative<GpuPresenterState>(window.presenter)) {
    WindowPresentResult nothing;
    nothing.frame_produced = false;
    return nothing;
  }
  return present_on_cpu(window, frame_window);
}

void resize_presenter(PresenterSlot& slot, PixelSize size) {
  // Other slots are left alone, as is a GPU slot without a presenter.
  if (auto* gpu = std::get_if<GpuPresenterState>(&slot); gpu != nullptr && gpu->presenter) {
    set_drawable_size(*gpu->presenter, size);
  }
}

}  // namespace vesk_app
