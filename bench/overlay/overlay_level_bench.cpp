// One iteration is 2 s of frames, one every 10 ms, of a listening overlay mounted in a product
// root without a window: each frame publishes the level, moves the window's revision and runs the
// region update. With the level rising from 0 to 1 over the 2 s the meter may rebuild at most
// once per 25-step key; with the level standing still the frames do no snapshot work at all, which
// is the floor the level changes are measured against.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>

#include "app/state/ui_changes.h"
#include "app/ui/overlay/overlay.h"
#include "framework/app/product_root/product_root.h"
#include "framework/app/product_root/region_update.h"
#include "framework/app/product_root/ui_host_state.h"

namespace {

using murmel_app::state::UiState;
using namespace std::chrono_literals;

constexpr int FRAMES = 200;  // 2 s at one frame and one level reading every 10 ms

struct MountedOverlay {
  std::shared_ptr<murmel_app::state::SharedUiState> shared = std::make_shared<murmel_app::state::SharedUiState>();
  std::shared_ptr<murmel_app::ui::overlay::Instant> now =
      std::make_shared<murmel_app::ui::overlay::Instant>(murmel_app::ui::overlay::Instant{} + 1h);
  vesk_app::ProductRoot root = vesk_app::product_root_new("overlay");
  vesk_ui::Signal<std::uint64_t> revision{1};
  std::shared_ptr<murmel_app::ui::overlay::OverlayCounts> counts;

  explicit MountedOverlay(float level) {
    auto [sender, inbox] = murmel_app::service_inbox();
    murmel_app::UiHandle handle{sender, shared, {}, {}, {}};
    const auto state = shared;
    const auto moved = revision;
    const vesk_ui::Signal<UiState> ui = vesk_ui::computed([state, moved] {
      (void)moved.get();
      return state->snapshot();
    });
    const auto clock = now;
    murmel_app::ui::overlay::Overlay overlay(handle, ui, [clock] { return *clock; });
    counts = overlay.counts();
    root.root_element = overlay.view();
    vesk_app::UiHost::sync_frame(root);
    murmel_app::state::begin_listening(*shared);
    shared->publish([level](UiState& ui) { ui.level = level; });
    frame();
  }
  void frame() {
    revision.set(shared->revision());
    vesk_app::update_root_regions(root);
  }
};

void run_frames(benchmark::State& state, bool level_moves) {
  std::uint64_t meter_builds = 0;
  std::uint64_t content_builds = 0;
  std::uint64_t iterations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto overlay = std::make_unique<MountedOverlay>(level_moves ? 0.0f : 0.5f);
    const std::uint64_t meter_before = overlay->counts->meter_builds;
    const std::uint64_t content_before = overlay->counts->content_builds;
    state.ResumeTiming();
    for (int i = 0; i < FRAMES; ++i) {
      *overlay->now += 10ms;
      const float level = level_moves ? static_cast<float>(i) / (FRAMES - 1) : 0.5f;
      overlay->shared->publish([level](UiState& ui) { ui.level = level; });
      overlay->frame();
    }
    state.PauseTiming();
    meter_builds += overlay->counts->meter_builds - meter_before;
    content_builds += overlay->counts->content_builds - content_before;
    ++iterations;
    overlay.reset();
    state.ResumeTiming();
  }
  state.counters["meter_rebuilds"] = static_cast<double>(meter_builds) / static_cast<double>(iterations);
  state.counters["pill_rebuilds"] = static_cast<double>(content_builds) / static_cast<double>(iterations);
  state.counters["frames"] = FRAMES;
}

void BM_ListeningOverlayLevelChanging(benchmark::State& state) { run_frames(state, true); }
void BM_ListeningOverlayLevelConstant(benchmark::State& state) { run_frames(state, false); }

BENCHMARK(BM_ListeningOverlayLevelChanging)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListeningOverlayLevelConstant)->Unit(benchmark::kMicrosecond);

}  // namespace
