#pragma once
// Showing and hiding the loop's windows: the first show that creates the native window, re-show,
// hide with its fade-out, the per-frame side of a fade, and the window events they post.
#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>

#include "framework/app/app_loop/app_event.h"
#include "framework/app/host_window/host_window.h"
#include "framework/app/shell/shell.h"

namespace vesk_app {

// The shell's raw handle of the window, none without a native window or a handle.
std::optional<std::uint64_t> ns_window_of(const NativeWindow& window);

// The shell's visibility call on the main queue: shown with focus, or unmapped.
void set_visible_via_shell(MainQueue& queue, const NativeWindow& window, bool visible);
// Raised and shown without taking the focus or activating the application.
void order_front_regardless(const NativeWindow& window);

// Creates the native window on the first show, re-shows it afterwards; `fade` is the command's
// or the window's own. The error texts are the create and overlay-conversion failures.
std::expected<void, std::string> show_window(AppLoop& loop, std::size_t index, ShellEventLoop& event_loop,
                                             std::chrono::nanoseconds fade, std::chrono::steady_clock::time_point now);

void hide_window(AppLoop& loop, std::size_t index, MainQueue& queue, std::chrono::nanoseconds fade,
                 std::chrono::steady_clock::time_point now);
// Hidden flag cleared, present health reset, the native window ordered out.
void finish_hide(MainQueue& queue, HostWindow& window);

// The per-frame advance of a running fade, after a presented frame.
void advance_window_fade(MainQueue& queue, HostWindow& window, std::chrono::steady_clock::time_point now);
// Ends a running fade at its target; a fade-out finishes the hide and leaves its event pending.
void complete_window_fade(MainQueue& queue, HostWindow& window);
inline void window_fade_tick(MainQueue& queue, HostWindow& window, std::chrono::steady_clock::time_point now) {
  advance_window_fade(queue, window, now);
}
inline void finish_window_fade(MainQueue& queue, HostWindow& window) { complete_window_fade(queue, window); }

// Activates and raises a visible window that is not miniaturised; leaves any other alone.
void bring_window_to_front(MainQueue& queue, const NativeWindow& window);

// Resizes the window's content to `width` × `height` logical points on the main queue; nothing
// without a native window.
void set_content_size(MainQueue& queue, const NativeWindow& window, double width, double height);

// Calls the application's desktop event handler, or drops the event.
void post_app_event(AppLoop& loop, AppEvent event);
// Asks the application; unless it keeps the run going, the loop exits at its next check.
void request_quit(AppLoop& loop);
// Keeps only the last message as the run error and asks the loop to end.
void fail_loop(AppLoop& loop, std::string message);

}  // namespace vesk_app
