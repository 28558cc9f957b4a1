// What a window's frame costs beyond producing its surface frame: the UI update, present, host
// requests, the IME area, the accessibility export, the outcome and the hooks, for an unchanged
// window, measured frame by frame beside frame production alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "framework/app/present/tests/presenter_fakes.h"
#include "framework/app/window_loop/tests/empty_tree.h"
#include "framework/app/shell_x11/x11_shell.h"
#include "framework/app/window_loop/built_in_ports.h"
#include "framework/app/window_loop/window_frame.h"
#include "framework/app/window_loop/window_launch.h"
#include "framework/app/window_loop/windowed_start.h"
#include "framework/testing/xvfb_server.h"

namespace {

constexpr std::size_t kFrames = 120;

// Takes a copy, so sorting leaves the caller's samples in their order. The list must not be empty.
// With 120 values it returns index 60, the upper of the two middle ones.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Times each redraw's whole frame, then frame production alone for the same, still unchanged
// window; ends the run once enough frames were measured.
class FramePorts final : public vesk_app::BuiltInLoopPorts {
 public:
  void window_event(vesk_app::WindowedLoop& loop, std::size_t index, const vesk_app::WindowEvent& event,
                    vesk_app::ShellEventLoop& event_loop) override {
    vesk_app::HostWindow& window = loop.app.windows.at(index);
    if (!window.product_root.mounted) vesk_app::loop_testing::mount_empty_tree(window.product_root);
    // Decided before the event is handed on, because handling it may change the state that
    // window_runs_frame looks at.
    const bool frame = std::holds_alternative<vesk_app::window_event::RedrawRequested>(event) &&
                       vesk_app::window_runs_frame(window);
    const auto started = std::chrono::steady_clock::now();
    BuiltInLoopPorts::window_event(loop, index, event, event_loop);
    // Other events have been handled by now and are simply not recorded. Nor are frames that leave
    // the counter below 2, so the window's start is kept out of the samples.
    if (!frame || window.frame_driver.frame_counter < 2) return;
    const auto framed = std::chrono::steady_clock::now();
    (void)vesk_app::produce_surface_frame(window.surface_frame,
                                          vesk_app::surface_frame_window(window, *loop.clock), false);
    // The middle time stamp ends one span and starts the other. Stamps at 0, 900 and 1500 us
    // record 900 for the whole frame and 600 for production alone.
    const auto produced = std::chrono::steady_clock::now();
    whole.push_back(std::chrono::duration<double, std::micro>(framed - started).count());
    production.push_back(std::chrono::duration<double, std::micro>(produced - framed).count());
    // Asks the loop to stop, which lets run_windowed return. Both lists grow together, so they
    // have the same length.
    if (whole.size() >= kFrames) loop.app.exit_requested = true;
  }
  std::vector<double> whole;
  std::vector<double> production;
};

// One iteration is a complete session: an X server, a window and an event loop that runs until
// FramePorts asks for the exit. The results are therefore in the counters; the reported time is
// that of the whole session.
void BM_UnchangedWindowFrameAgainstProduction(benchmark::State& state) {
  for (auto _ : state) {
    auto xvfb = vesk_testing::XvfbServer::start();
    if (!xvfb) {
      state.SkipWithError(xvfb.error().c_str());
      return;
    }
    FramePorts ports;
    vesk_app::X11DisplayPlatform platform((*xvfb)->display());
    vesk_app::WindowedHost host;
    host.platform = &platform;
    // The deleter does nothing because ports lives on the stack. It is declared before host, so it
    // is destroyed after it, and its samples can still be read once the loop has ended.
    host.ports = std::shared_ptr<vesk_app::LoopPorts>(&ports, [](vesk_app::LoopPorts*) {});
    auto presenters = std::make_shared<vesk_app::presenter_fakes::ScriptedPresenterFactory>();
    presenters->gpu_error = vesk_app::present_error::Software{"the CPU presenter is measured", "create"};
    presenters->geometry = vesk_app::WindowGeometry{1.0, 60.0, 960, 720, true};
    host.presenters = presenters;
    host.arguments = std::vector<std::string>{"bench"};
    vesk_app::ProductRoot root = vesk_app::product_root_new("bench");
    root.launch = std::make_shared<const vesk_app::WindowLaunch>();
    vesk_app::AppConfig config = vesk_app::AppConfig::default_config();
    // At 240 frames per second, 120 frames take about half a second if the loop keeps that pace.
    config.target_fps = 240.0;
    const auto result = vesk_app::run_windowed(std::move(root), config, host);
    if (!result) {
      state.SkipWithError(vesk_app::run_error_text(result.error()).c_str());
      return;
    }
    // The loop can end without an error and without a measured frame; median must not be given an
    // empty list. This one check covers both lists.
    if (ports.whole.empty()) {
      state.SkipWithError("no frame was presented");
      return;
    }
    const double frame_us = median(ports.whole);
    const double production_us = median(ports.production);
    state.counters["frames"] = static_cast<double>(ports.whole.size());
    state.counters["frame_median_us"] = frame_us;
    state.counters["production_median_us"] = production_us;
    // The difference of the two medians, not the median of the differences per frame: 900 and 600
    // us give 300.
    state.counters["frame_overhead_us"] = frame_us - production_us;
  }
}
BENCHMARK(BM_UnchangedWindowFrameAgainstProduction)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
