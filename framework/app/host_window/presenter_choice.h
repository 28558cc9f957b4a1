#pragma once
// Which presenter a window gets. The GPU presenter is tried first and the CPU presenter is the
// fallback, never the reverse; a window that fell back to the CPU switches back only when the
// host creates its presenter again (resumption, a lost surface).
#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

#include "framework/app/host_window/host_window.h"
#include "framework/app/present/present_error.h"
#include "framework/app/present/window_presenters.h"
#include "framework/app/product_root/window_text_records.h"
#include "framework/app/shell/main_queue.h"

namespace vesk_app {

// Builds a window's presenter: the platform's (X11) or a test's.
class PresenterFactory {
 public:
  virtual ~PresenterFactory() = default;
  // The GPU presenter when `gpu`, else the CPU presenter in its unsized state.
  virtual std::expected<WindowPresenter, PresentError> create_window_presenter(const NativeWindow& window, bool gpu,
                                                                               std::uint8_t present_mode,
                                                                               const RateSettings& settings) = 0;
};

// Gives the window a presenter, replacing the one it had, and makes the window due at `now` with
// its metrics and caret area from the new presenter (without the window's text field, the input
// method's flag alone); the error text ends the host's loop.
std::expected<void, std::string> create_presenter(MainQueue& queue, HostWindow& window, PresenterFactory& factory,
                                                  std::chrono::steady_clock::time_point now,
                                                  WindowTextField* field);

// After "GPU out of memory at the lowest quality tier": the GPU presenter replaced by a CPU one.
std::expected<void, std::string> replace_presenter_after_gpu_oom(MainQueue& queue, HostWindow& window,
                                                                 PresenterFactory& factory);

// The GPU presenter's pass timing switched as the window asks: the timer kept exactly when the
// flag is on or its configuration runs quality tiers, the collected timings dropped when off.
void apply_gpu_pass_timing(GpuSurfacePresenter& presenter, bool on);

}  // namespace vesk_app
