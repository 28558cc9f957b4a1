#pragma once
// The loop's step each time the shell is about to wait: the application's requests, the
// environment, the exit check, fades, the ticks of due windows, redraws, and how long the shell
// may sleep. Main thread only.
#include <chrono>
#include <optional>
#include <variant>

#include "framework/app/shell/shell.h"
#include "framework/app/window_loop/windowed_loop.h"

namespace vesk_app {

// A drawable or busy window is ticked about 60 times a second, an idle or hidden one 4 times.
inline constexpr std::chrono::nanoseconds kBusyTickInterval{16'666'667};
inline constexpr std::chrono::nanoseconds kIdleTickInterval{250'000'000};
// How long a present stall runs before it is reported.
inline constexpr std::chrono::seconds kStallReportAfter{2};

ShellInstant to_shell_instant(std::chrono::steady_clock::time_point instant);

// The earliest of the candidates offered so far; of equal candidates the first one is kept.
class EarliestDeadline {
 public:
  void offer(std::chrono::steady_clock::time_point candidate) {
    if (!earliest_ || candidate < *earliest_) earliest_ = candidate;
  }
  const std::optional<std::chrono::steady_clock::time_point>& earliest() const { return earliest_; }

 private:
  std::optional<std::chrono::steady_clock::time_point> earliest_;
};

inline bool has_presenter(const HostWindow& window) { return !std::holds_alternative<NoPresenter>(window.presenter); }

// Visible, not occluded, with a native window and a presenter, and a content size (read on the
// main queue) with a non-zero width and height.
bool window_is_drawable(MainQueue& queue, const HostWindow& window);

// Counts the windows that are visible, not occluded and have a native window and a presenter.
std::uint64_t drawable_window_count(const AppLoop& loop);

// The reduced-motion and locale refreshes, then every window's viewport.
void refresh_host_environment(WindowedLoop& loop, ShellEventLoop& event_loop);

void about_to_wait(WindowedLoop& loop, ShellEventLoop& event_loop);

}  // namespace vesk_app
