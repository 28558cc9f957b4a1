#pragma once
// A GPU-presented window's last frame read back as RGBA8 rows: drawn again into an offscreen
// compositor on the presenter's device, since the surface texture it was shown on is gone.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "framework/app/host_window/host_window.h"
#include "framework/app/present/window_presenters.h"
#include "framework/base/clock.h"

namespace vesk_app {

// The report's logical size at the window's scale: round(s × extent), at least 1, s at least 0.1.
PixelSize gpu_capture_size(const HostWindow& window, const SurfaceFrameReport& report);

// The frame of `report` at the window's scale; "capture: " and the render error's text on failure.
std::expected<std::vector<std::uint8_t>, std::string> read_gpu_window_frame(const GpuSurfacePresenter& presenter,
                                                                            const HostWindow& window,
                                                                            const SurfaceFrameReport& report,
                                                                            const vesk::Clock& clock);

}  // namespace vesk_app
