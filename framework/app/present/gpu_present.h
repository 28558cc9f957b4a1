#pragma once
// The GPU presenter's side of a window present: the window's paint operations drawn through the
// frame compositor, retried down the memory ladder while the GPU runs out of memory.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/present/cpu_present.h"
#include "framework/app/present/present_error.h"
#include "framework/app/present/window_presenters.h"
#include "framework/base/clock.h"
#include "framework/gpu_render/host_frame.h"
#include "framework/gpu_render/live_render.h"
#include "framework/text/fonts/font_stack.h"

namespace vesk_app {

// One try at a frame: the prepare and the live render.
using FrameAttempt = std::function<std::expected<vesk_render::PresentStatus, vesk_render::RenderError>(
    vesk_render::SurfacePresenter&)>;

// Tries the frame; after each out-of-memory failure the presenter's memory-hungry state is let
// go and the next rung of the memory ladder put in force before the next try. The failure of the
// last try is returned: out of memory only once every rung is in force.
std::expected<vesk_render::PresentStatus, vesk_render::RenderError> render_down_the_memory_ladder(
    vesk_render::SurfacePresenter& presenter, const FrameAttempt& attempt);

// What a frame's scene views and captures ask of the presenter.
struct SceneCaptureRequest {
  std::string view;
  std::string path;
};
struct WindowSceneInfo {
  // Rectangles in frame units.
  std::vector<vesk_render::SceneViewportRequest> views;
  std::vector<SceneCaptureRequest> captures;
  // The embedded layers: rendered offscreen and placed by the ops under their "scene:" names.
  std::vector<vesk_render::SceneImageRequest> images;
  bool ui_painted = true;
};

// A frame-unit rectangle in physical pixels with the presenter's scale F x G: each edge rounded
// half away from zero into 0 ... 2^31 - 1, the high edges at least one past the low ones.
vesk_render::PixelRect physical_scene_rect(const vesk_render::PixelRect& frame_rect, float f, float g);

// What a frame hands the presenter.
struct GpuFrameInput {
  std::vector<vesk_ui::PaintOp> ops;
  std::array<float, 4> background{};
  std::uint32_t frame_width = 0;
  std::uint32_t frame_height = 0;
  const vesk_text::FontStack* fonts = nullptr;
  std::optional<WindowSceneInfo> scenes;
  // The window's environment block; with one the compositor draws the frame through its UI post
  // path, without one it takes the direct path.
  std::optional<vesk_render::PostBlock> environment;
};

std::expected<PresentOutcome, PresentError> draw_gpu_host_frame(GpuSurfacePresenter& presenter,
                                                                const GpuFrameInput& input, const vesk::Clock& clock);

// A PNG of the named scene view's last image (a viewport or a scene image, as the window shows
// it) written to `path`, its folders made first. A name no scene of the presenter has, or an
// image that cannot be read back, is "the scene was not drawn"; an encoding, folder or write
// failure its own text; each with the path.
std::expected<void, SceneError> capture_scene_view(GpuSurfacePresenter& presenter, std::string_view view,
                                                   const std::string& path);

// The presenter report of a GPU presenter: adapter name, backend name and the quality tier byte.
struct GpuAdapterReport {
  std::string adapter;
  std::string_view backend;
  std::uint8_t quality = 0;
  bool operator==(const GpuAdapterReport&) const = default;
};
std::optional<GpuAdapterReport> gpu_adapter_report(const PresenterSlot& slot);

// Whether the window's paint images still have work: the GPU compositor's state, else the
// window's own.
bool window_image_work_pending(const PresenterSlot& slot, const PaintImageState& window_state);

}  // namespace vesk_app
