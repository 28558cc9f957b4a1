#include "framework/app/capture/exit_capture.h"

#include <filesystem>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "framework/app/capture/capture_file.h"
#include "framework/app/capture/gpu_frame_read.h"

namespace vesk_app {

std::expected<std::vector<std::uint8_t>, std::string> read_window_frame(const HostWindow& window,
                                                                        const vesk::Clock& clock) {
  const auto* gpu = std::get_if<GpuPresenterState>(&window.presenter);
  if (gpu != nullptr && gpu->presenter && window.surface_frame.last_report) {
    return read_gpu_window_frame(*gpu->presenter, window, *window.surface_frame.last_report, clock);
  }
  return window.surface_frame.canvas.pixels;
}

PixelSize window_frame_pixel_size(const HostWindow& window) {
  const auto* gpu = std::get_if<GpuPresenterState>(&window.presenter);
  const std::optional<SurfaceFrameReport>& report = window.surface_frame.last_report;
  if (gpu != nullptr && gpu->presenter && report) return gpu_capture_size(window, *report);
  return {window.surface_frame.canvas.width, window.surface_frame.canvas.height};
}

std::optional<std::string> capture_at_exit(const AppLoop& loop, std::string_view path, const vesk::Clock& clock) {
  if (loop.windows.empty()) return std::nullopt;
  const HostWindow& window = loop.windows.front();
  if (window.frame_driver.frame_counter == 0) {
    return fmt::format("no frame was presented, so there is nothing to write to {}", path);
  }
  auto pixels = read_window_frame(window, clock);
  if (!pixels) return pixels.error();
  const PixelSize size = window_frame_pixel_size(window);
  auto png = encode_rgba8_png(*std::move(pixels), size.width, size.height);
  if (!png) return fmt::format("capture: {}", png.error());

  const std::filesystem::path target(path);
  if (const std::filesystem::path parent = target.parent_path(); !parent.empty()) {
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) return fmt::format("capture: cannot create {}: {}", parent.string(), error.message());
  }
  if (auto written = write_file_replacing(target, *png); !written) {
    return fmt::format("capture: cannot write {}: {}", target.string(), std::strerror(written.error()));
  }
  return std::nullopt;
}

}  // namespace vesk_app
