#pragma once
// A window's close request: the application answers it, then the window is hidden, kept, closed,
// or the run ends with it.
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "framework/app/host_window/host_window.h"
#include "framework/app/shell/shell.h"

namespace vesk_app {

// The exit code of a run that ended because its last window closed.
inline constexpr std::uint8_t kExitCodeLastWindowClosed = 2;

// Close policy 2 decides by the application's presence: it keeps running with a live menu-bar
// item, or when it is not shown in the Dock.
bool keeps_running_without_windows(const AppLoop& loop);

// The reply byte: 1 hides the window with its fade, any other non-zero value keeps it, 0 closes
// it; closing the last window with a native window ends the run unless the policy keeps it going.
void handle_close_request(AppLoop& loop, std::size_t index, ShellEventLoop& event_loop,
                          std::chrono::steady_clock::time_point now);

// The window torn down to its description: it can be shown again with a new native window.
void close_window(HostWindow& window);

}  // namespace vesk_app
