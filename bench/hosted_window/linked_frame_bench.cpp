// A frame of a `linked` window whose revision stands still, against the same schedule with an
// empty system taking the same parameter in the window system's place. Both worlds are stepped in
// the same loop, alternately, so that both see the same machine; `ratio` is window / empty.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "app/ui/host/linked.h"
#include "framework/ecs/schedule/add_system.h"

namespace {

using murmel_app::ui::HostedWindow;
using murmel_app::ui::Revision;
using Clock = std::chrono::steady_clock;

void BM_StillRevisionFrame(benchmark::State& state) {
  auto shared = std::make_shared<murmel_app::state::SharedUiState>();
  HostedWindow window = murmel_app::ui::linked({}, shared);
  HostedWindow empty = murmel_app::ui::linked({}, shared);
  empty.runner.world.schedule().systems.clear();
  vesk_ecs::add_system(empty.runner.world, vesk_ecs::Phase::Input, "bench::empty",
                       [](vesk_ecs::schedule::param::ResMut<Revision> revision) { benchmark::DoNotOptimize(&revision); });
  // The first frames build the cached plans; only the steady state is measured.
  murmel_app::ui::run_window_frame(window);
  murmel_app::ui::run_window_frame(empty);

  Clock::duration window_time{};
  Clock::duration empty_time{};
  for (auto _ : state) {
    const auto start = Clock::now();
    murmel_app::ui::run_window_frame(window);
    const auto middle = Clock::now();
    murmel_app::ui::run_window_frame(empty);
    const auto end = Clock::now();
    window_time += middle - start;
    empty_time += end - middle;
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["window_ns"] = std::chrono::duration<double, std::nano>(window_time).count() / frames;
  state.counters["empty_ns"] = std::chrono::duration<double, std::nano>(empty_time).count() / frames;
  state.counters["ratio"] = std::chrono::duration<double>(window_time).count() /
                            std::chrono::duration<double>(empty_time).count();
}
BENCHMARK(BM_StillRevisionFrame);

}  // namespace
