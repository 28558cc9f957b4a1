#include "framework/app/capture/gpu_frame_read.h"

#include <cstring>

#include <fmt/format.h>

#include "framework/app/capture/readback_wait.h"
#include "framework/app/host_window/window_present.h"
#include "framework/app/present/gpu_present.h"
#include "framework/app/surface_frame/surface_frame.h"
#include "framework/gpu_render/readback.h"
#include "framework/gpu_render/render_config.h"

namespace vesk_app {

namespace {

constexpr float kCaptureFrameRate = 60.0F;

std::string capture_error(const std::string& text) { return fmt::format("capture: {}", text); }

}  // namespace

PixelSize gpu_capture_size(const HostWindow& window, const SurfaceFrameReport& report) {
  const float scale = frame_scale(window.ui_scale);
  return {pixel_extent(report.width, scale), pixel_extent(report.height, scale)};
}

std::expected<std::vector<std::uint8_t>, std::string> read_gpu_window_frame(const GpuSurfacePresenter& presenter,
                                                                            const HostWindow& window,
                                                                            const SurfaceFrameReport& report,
                                                                            const vesk::Clock& clock) {
  const auto [width, height] = gpu_capture_size(window, report);
  // The capture renders at the quality the window shows, into a target of its own that the
  // window's surface texture cannot be: a presented surface frame is gone once shown.
  auto compositor = vesk_render::frame_compositor_new(
      presenter.compositor.gpu, width, height, vesk_render::quality_active_tier(presenter.compositor.render_config),
      kCaptureFrameRate);
  if (!compositor) return std::unexpected(capture_error(vesk_render::to_string(compositor.error())));
  vesk_render::frame_compositor_reconfigure(*compositor);

  // The offscreen presenter registers the frame's images in its own compositor, and both are
  // dropped with it.
  GpuSurfacePresenter offscreen;
  offscreen.geometry = presenter.geometry;
  offscreen.compositor = *std::move(compositor);
  if (auto drawn = draw_gpu_host_frame(offscreen, window_frame_input(window, std::nullopt), clock); !drawn) {
    return std::unexpected(capture_error(to_string(drawn.error())));
  }
  if (offscreen.compositor.window) {
    return std::unexpected(
        std::string("a presented surface frame cannot be read back; capture through an offscreen compositor"));
  }
  auto pending = vesk_render::gpu_readback_copy(*offscreen.compositor.gpu, offscreen.compositor.target.texture);
  if (!pending) return std::unexpected(capture_error(vesk_render::to_string(pending.error())));
  auto bytes = wait_for_readback(*std::move(pending));
  if (!bytes) return std::unexpected(capture_error(vesk_render::to_string(bytes.error())));
  std::vector<std::uint8_t> pixels(bytes->size());
  std::memcpy(pixels.data(), bytes->data(), bytes->size());
  return pixels;
}

}  // namespace vesk_app
