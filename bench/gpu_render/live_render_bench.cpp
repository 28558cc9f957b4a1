// Whole frames through the live renderer on lavapipe: the prepare and present_with of a
// settings-window-like list of about 400 ops at 960 × 720 and an overlay-panel-like list at
// 360 × 44, each with one colour changed every frame and unchanged; beside them the software
// canvas drawing the same lists (the CPU presenter's drawing). Same run; ms per frame, against
// the 16.67 ms frame budget (the `budget_share` counter).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/gpu_render/bench_context.h"
#include "framework/base/clock.h"
#include "framework/gpu_render/frame_prepare.h"
#include "framework/gpu_render/live_render.h"
#include "framework/gpu_render/tests/host_frame_lists.h"
#include "framework/paint/software/software_canvas.h"

namespace {

using namespace vesk_render;
using vesk_ui::PaintOp;

constexpr double kBudgetMs = 1000.0 / 60.0;

using vesk_render_testing::SizedOps;

SizedOps list_for(std::int64_t which) {
  return which == 0 ? vesk_render_testing::settings_window() : vesk_render_testing::overlay_panel();
}

void BM_LiveRenderFrame(benchmark::State& state) {
  const auto& made = vesk_render_bench::bench_context();
  if (!made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  const SizedOps list = list_for(state.range(0));
  const bool changed = state.range(1) != 0;
  auto presenter = frame_compositor_new(*made, list.width, list.height);
  if (!presenter) {
    state.SkipWithError(to_string(presenter.error()).c_str());
    return;
  }
  HostFrame frame;
  frame.clear_color = {1, 1, 1, 1};
  frame.ops = list.ops;
  vesk::SystemClock clock;
  // The first frame builds the surfaces and warms the caches: not a steady frame.
  if (!frame_compositor_prepare_blocking(*presenter, frame) || !present_with(*presenter, frame, clock) ||
      !vesk_render_bench::wait_for_gpu(state, **made, presenter->target.texture)) {
    state.SkipWithError("the first frame failed");
    return;
  }
  std::uint64_t n = 0;
  double total_ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (changed) std::get<PaintOp::FillRect>(frame.ops[2].value).color.r = static_cast<float>(++n % 2);
    if (auto prepared = frame_compositor_prepare_blocking(*presenter, frame); !prepared) {
      state.SkipWithError(to_string(prepared.error()).c_str());
      return;
    }
    if (auto presented = present_with(*presenter, frame, clock); !presented) {
      state.SkipWithError(to_string(presented.error()).c_str());
      return;
    }
    if (!vesk_render_bench::wait_for_gpu(state, **made, presenter->target.texture)) return;
    total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  if (state.iterations() > 0) {
    state.counters["budget_share"] = total_ms / static_cast<double>(state.iterations()) / kBudgetMs;
  }
  state.counters["ops"] = static_cast<double>(list.ops.size());
}
// {list: 0 settings 960 × 720, 1 overlay 360 × 44} × {changed every frame}
BENCHMARK(BM_LiveRenderFrame)->ArgsProduct({{0, 1}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LiveRenderSoftwareCanvas(benchmark::State& state) {
  const SizedOps list = list_for(state.range(0));
  for (auto _ : state) {
    auto canvas = vesk_paint::software::SoftwareCanvas::make(list.width, list.height);
    canvas.draw_ops(list.ops);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
  state.counters["ops"] = static_cast<double>(list.ops.size());
}
BENCHMARK(BM_LiveRenderSoftwareCanvas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
