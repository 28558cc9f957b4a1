// Frames per second of a stepped headless run over an empty UI, against the frame drivers called
// directly on the same kind of product root.
#include <benchmark/benchmark.h>

#include "framework/app/frame_drivers/ui_frame_drivers.h"
#include "framework/app/run_entry/run_entry.h"

namespace {

// Runs the same number of frames in two ways: through the app's run entry with a headless config,
// and through a hand-written loop that pumps async work and then updates the UI. Both build a new
// product root in every iteration, so set-up is spread over the frames in either figure.
constexpr std::uint64_t kFrames = 1000;

vesk_app::AppConfig stepped_config() {
  vesk_app::AppConfig config;
  config.surface_kind = vesk_app::SurfaceKind::Headless;
  config.frame_limit = kFrames;
  return config;
}

void BM_SteppedHeadlessRun(benchmark::State& state) {
  for (auto _ : state) {
    auto result = vesk_app::run_app_entry(vesk_app::product_root_new("bench"), stepped_config());
    if (!result) state.SkipWithError("the run failed");
    benchmark::DoNotOptimize(result);
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(kFrames * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SteppedHeadlessRun)->Unit(benchmark::kMillisecond);

void BM_DirectFrameDrivers(benchmark::State& state) {
  for (auto _ : state) {
    vesk_app::ProductRoot root = vesk_app::product_root_new("bench");
    auto driver = vesk_app::FrameDriver::create(stepped_config(), root);
    if (!driver) state.SkipWithError("no frame driver");
    const double dt = 1.0 / 60.0;
    // The same count that frame_limit sets for the stepped run; the two must agree for the rates
    // to be comparable.
    for (std::uint64_t frame = 0; frame < kFrames; ++frame) {
      vesk_app::pump_async_work(root, dt);
      benchmark::DoNotOptimize(vesk_app::update_ui_frame(*driver, root, dt));
    }
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(kFrames * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DirectFrameDrivers)->Unit(benchmark::kMillisecond);

}  // namespace
