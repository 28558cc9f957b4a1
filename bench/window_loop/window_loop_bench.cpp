// The windowed loop's wake-ups with hidden windows and its paced redraw cadence, under X11.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "framework/app/shell_x11/x11_shell.h"
#include "framework/app/present/tests/presenter_fakes.h"
#include "framework/app/window_loop/built_in_ports.h"
#include "framework/app/window_loop/frame_schedule.h"
#include "framework/app/window_loop/window_launch.h"
#include "framework/app/window_loop/windowed_start.h"
#include "framework/testing/xvfb_server.h"

namespace {

using namespace std::chrono_literals;
using Instant = std::chrono::steady_clock::time_point;

// The limit is tested only when the loop calls deliver_fn_transitions, so a run lasts at least
// this long and ends at the first wake-up after it. At 60 frames a second it yields about 600
// redraws.
constexpr auto kMeasured = 10s;
// One 60 Hz frame, 1e9 / 60, rounded to whole nanoseconds. It has to agree with the target_fps
// that run_on_xvfb sets, or the deviations compare against the wrong cadence.
constexpr double kPacedIntervalNs = 16'666'667.0;

// Counts the loop's iterations, writes down when each redraw arrives, and ends the run once the
// measured time has passed.
class MeasuringPorts final : public vesk_app::BuiltInLoopPorts {
 public:
  // The clock starts at the first call instead of at construction, which keeps starting the server
  // and opening the windows out of the measured span. That first call already counts as an
  // iteration.
  std::expected<void, std::string> deliver_fn_transitions(vesk_app::AppLoop& loop, vesk_app::MainQueue&) override {
    const Instant now = std::chrono::steady_clock::now();
    if (!start) start = now;
    ++iterations;
    if (now - *start >= kMeasured) loop.exit_requested = true;
    return {};
  }
  // The window index is ignored, so redraws of several windows would land in one list. The
  // intervals mean something only while a single window is visible, as in BM_PacedRedrawIntervals.
  void window_event(vesk_app::WindowedLoop&, std::size_t, const vesk_app::WindowEvent& event,
                    vesk_app::ShellEventLoop&) override {
    if (std::holds_alternative<vesk_app::window_event::RedrawRequested>(event)) {
      redraws.push_back(std::chrono::steady_clock::now());
    }
  }
  std::optional<Instant> start;
  std::uint64_t iterations = 0;
  std::vector<Instant> redraws;
};

vesk_app::WindowSpec hidden_window(std::string name) {
  vesk_app::WindowSpec spec;
  spec.name = std::move(name);
  // Copied from spec.name because the parameter has already been moved from.
  spec.title = spec.name;
  spec.width = 200;
  spec.height = 100;
  spec.visible_at_start = false;
  return spec;
}

// Runs one windowed run on a private server; false (and the state skipped) when none starts.
bool run_on_xvfb(benchmark::State& state, std::vector<vesk_app::WindowSpec> windows, bool main_visible,
                 MeasuringPorts& ports) {
  // Declared before the platform and the host, so it is destroyed after them and the display
  // outlives its users.
  auto xvfb = vesk_testing::XvfbServer::start();
  if (!xvfb) {
    state.SkipWithError(xvfb.error().c_str());
    return false;
  }
  vesk_app::X11DisplayPlatform platform((*xvfb)->display());
  vesk_app::WindowedHost host;
  host.platform = &platform;
  // The ports belong to the caller's stack frame, so the deleter does nothing; the default one
  // would delete an object that was never allocated with new.
  host.ports = std::shared_ptr<vesk_app::LoopPorts>(&ports, [](vesk_app::LoopPorts*) {});
  // In-process CPU presenters: the schedule is measured, not the drawing.
  auto presenters = std::make_shared<vesk_app::presenter_fakes::ScriptedPresenterFactory>();
  presenters->gpu_error = vesk_app::present_error::Software{"not measured", "create"};
  host.presenters = presenters;
  host.arguments = std::vector<std::string>{"bench"};
  vesk_app::WindowLaunch launch;
  launch.windows = std::move(windows);
  vesk_app::ProductRoot root = vesk_app::product_root_new("bench");
  root.launch = std::make_shared<const vesk_app::WindowLaunch>(std::move(launch));
  vesk_app::AppConfig config = vesk_app::AppConfig::default_config();
  config.root_window_visible = main_visible;
  config.target_fps = 60.0;
  // Blocks until the ports set exit_requested or the run fails, which is why callers can read the
  // counts as soon as this function returns true.
  const auto result = vesk_app::run_windowed(std::move(root), config, host);
  if (!result) {
    state.SkipWithError(vesk_app::run_error_text(result.error()).c_str());
    return false;
  }
  return true;
}

void BM_WakeUpsWithHiddenWindows(benchmark::State& state) {
  // The main window, hidden here too, plus the two named ones.
  constexpr double kWindows = 3.0;
  for (auto _ : state) {
    MeasuringPorts ports;
    // Leaving the benchmark loop early is allowed here because run_on_xvfb has already marked the
    // state as skipped.
    if (!run_on_xvfb(state, {hidden_window("first"), hidden_window("second")}, false, ports)) return;
    const double seconds = std::chrono::duration<double>(kMeasured).count();
    // For example, 120 iterations in 10 s over 3 windows give 120 / 10 / 3 = 4. The limit below is
    // reported for comparison and not enforced.
    state.counters["wakeups_per_s_per_window"] = static_cast<double>(ports.iterations) / seconds / kWindows;
    state.counters["limit_per_s_per_window"] = 4.0;
  }
}
// One iteration already lasts the full measured time. Real time is used because the loop mostly
// sleeps, which CPU time would not show.
BENCHMARK(BM_WakeUpsWithHiddenWindows)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PacedRedrawIntervals(benchmark::State& state) {
  for (auto _ : state) {
    MeasuringPorts ports;
    if (!run_on_xvfb(state, {}, true, ports)) return;
    std::vector<double> deviations;
    double total = 0.0;
    // Starts at 1 because n redraws make n - 1 intervals; with none or one, deviations stays empty
    // and the check below ends the run before the division and the index.
    for (std::size_t i = 1; i < ports.redraws.size(); ++i) {
      const double interval = std::chrono::duration<double, std::nano>(ports.redraws[i] - ports.redraws[i - 1]).count();
      total += interval;
      deviations.push_back(std::abs(interval - kPacedIntervalNs));
    }
    if (deviations.empty()) {
      state.SkipWithError("the window was never redrawn");
      return;
    }
    std::sort(deviations.begin(), deviations.end());
    // Multiplies before dividing, as 99 / 100 is 0 in integers. With 599 deviations the index is
    // 59301 / 100 = 593; with a single one it is 0.
    const std::size_t p99 = std::min(deviations.size() - 1, deviations.size() * 99 / 100);
    state.counters["redraws"] = static_cast<double>(ports.redraws.size());
    // Early and late redraws cancel out in the mean, while the p99 uses absolute deviations, so a
    // steady mean can still hide jitter that the p99 shows.
    state.counters["mean_interval_ns"] = total / static_cast<double>(deviations.size());
    state.counters["reference_interval_ns"] = kPacedIntervalNs;
    state.counters["p99_deviation_ns"] = deviations[p99];
  }
}
BENCHMARK(BM_PacedRedrawIntervals)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
