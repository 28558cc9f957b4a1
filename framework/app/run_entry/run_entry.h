#pragma once
// The one call through which an application hands itself to the host. It validates the
// configuration, refuses the surfaces this build has no host for, and runs a headless application
// itself: each frame the pump, the UI frame update and one offscreen GPU frame, either stepped (no
// clock, no waiting) or paced at the frame period.
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <thread>

#include "framework/app/app_config.h"
#include "framework/app/product_root/product_root.h"
#include "framework/app/run_error.h"
#include "framework/base/clock.h"

namespace vesk_app {

inline constexpr std::string_view kWebSurfaceHint = "build for wasm32-unknown-unknown with the `web` feature of vesk";
inline constexpr std::string_view kTerminalSurfaceHint = "enable the `terminal` feature of vesk (vesk-app `terminal`)";

// Where a paced run reads time and how it waits for the next frame. `vesk::Clock` cannot wait,
// so the wait comes beside it; tests pass one that moves a manual clock to the deadline.
struct RunTiming {
  std::shared_ptr<const vesk::Clock> clock = vesk::system_clock();
  std::function<void(std::chrono::steady_clock::time_point)> wait_until =
      [](std::chrono::steady_clock::time_point deadline) { std::this_thread::sleep_until(deadline); };
};

// The frame period of a paced run: 1 / target_fps when set, else fixed_dt, in nanoseconds. A
// period longer than a duration can hold is the largest duration.
std::chrono::nanoseconds headless_frame_period(const AppConfig& config);

// Tells the root's frame clock and its arena whether the run is stepped; a stepped run's pumps wait
// for outstanding background work. The frame clock found borrowed stops the program.
void mark_run_stepped(ProductRoot& root, bool stepped);

// Main thread only; blocks until the run ends. The root and the configuration are consumed and
// released before the call returns, on every path. A `Window` run uses the installed windowed
// host (`install_windowed_host`).
std::expected<RunExit, RunError> run_app_entry(ProductRoot root, AppConfig config, const RunTiming& timing = {});

}  // namespace vesk_app
