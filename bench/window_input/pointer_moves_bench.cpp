/*
 * Measures how long a window takes to translate and dispatch 10,000 pointer moves, beside hit
 * testing the same points alone. Both benchmarks build their own window with the same tree and
 * sweep the same points, so the gap between them is the cost around the hit test. Windows and
 * inputs are prepared before the timed loops, and the window's state carries over from one
 * iteration to the next.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/common/cell_rows_element.h"
#include "framework/app/host_window/host_window.h"
#include "framework/app/product_root/ui_host_state.h"
#include "framework/app/window_input/pointer_dispatch.h"
#include "framework/app/window_input/window_input_translation.h"

namespace {

constexpr int kMoves = 10'000;

// A built, mounted window with a bound profile and the document laid out once.
vesk_app::HostWindow window() {
  vesk_app::HostWindow made;
  vesk_app::ProductRoot& root = made.product_root;
  root = vesk_app::product_root_new("bench");
  root.ui_host = vesk_app::ui_host_state_new(1280.0F, 800.0F);
  vesk_app::UiHost::set_root_element(root.ui_host, bench_trees::cell_rows_element());
  root.mounted = true;
  root.ui_built = true;
  root.bound_profile = vesk_app::SurfaceProfile{};
  // The result is dropped: the call is made for the layout, so that the first timed move does not
  // pay for it. The root element must be set before it.
  vesk_app::UiHost::focusable_nodes(root.ui_host);
  return made;
}

// A diagonal sweep across the cells, one point per move.
std::vector<std::pair<float, float>> points() {
  std::vector<std::pair<float, float>> out;
  out.reserve(kMoves);
  for (int i = 0; i < kMoves; ++i) {
    // Move 200 goes to 1400 % 980 = 420 and 600 % 640 = 600. Points stay within 979 by 639, inside
    // the 1280 by 800 window.
    out.emplace_back(static_cast<float>((i * 7) % 980), static_cast<float>((i * 3) % 640));
  }
  return out;
}

void BM_PointerMovesTranslatedAndDispatched(benchmark::State& state) {
  vesk_app::HostWindow host = window();
  std::vector<vesk_app::WindowInput> batch;
  for (const auto& [x, y] : points()) batch.push_back(vesk_app::window_input::PointerMoved{x, y, 0.0F, 0.0F});
  for (auto _ : state) {
    // The batch is reused, but each iteration needs a new translation, since this loop runs the
    // old one until it has no outcome left.
    vesk_app::WindowInputTranslation translation = vesk_app::translate_window_input(host, batch);
    while (auto outcome = translation.next()) benchmark::DoNotOptimize(outcome);
  }
  state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_PointerMovesTranslatedAndDispatched)->Unit(benchmark::kMillisecond);

// The floor: the hit test of the same points alone.
void BM_HitTestFloor(benchmark::State& state) {
  vesk_app::HostWindow host = window();
  const std::vector<std::pair<float, float>> sweep = points();
  for (auto _ : state) {
    for (const auto& [x, y] : sweep) {
      vesk_app::PointerHit hit = vesk_app::hit_test_point(host, x, y);
      benchmark::DoNotOptimize(hit);
    }
  }
  state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_HitTestFloor)->Unit(benchmark::kMillisecond);

}  // namespace
