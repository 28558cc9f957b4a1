#pragma once
// The end of a run that names a capture path: the first window's last frame written there as PNG.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/host_window/host_window.h"
#include "framework/base/clock.h"

namespace vesk_app {

// The RGBA8 rows of the window's last frame: drawn again offscreen for a GPU presenter that
// presented, else the software canvas's pixels.
std::expected<std::vector<std::uint8_t>, std::string> read_window_frame(const HostWindow& window,
                                                                        const vesk::Clock& clock);
// The size of what read_window_frame gives.
PixelSize window_frame_pixel_size(const HostWindow& window);

// The failure text of the capture, which the run keeps as its error unless it has one; nothing on
// success or when the loop has no window.
std::optional<std::string> capture_at_exit(const AppLoop& loop, std::string_view path, const vesk::Clock& clock);

}  // namespace vesk_app
