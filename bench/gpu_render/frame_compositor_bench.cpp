// frame_compositor_new at 960 × 720 on lavapipe: on a fresh device, where every pipeline is built,
// beside a second compositor on a device that already built one, where every pipeline is a cache
// hit. Same run; ms per compositor for both: the difference is what the pipeline cache saves.
#include <benchmark/benchmark.h>

#include "bench/gpu_render/bench_context.h"
#include "framework/gpu_render/frame_compositor.h"

namespace {

using namespace vesk_render;

constexpr std::uint32_t compositor_width = 960;
constexpr std::uint32_t compositor_height = 720;

void BM_FrameCompositorFreshDevice(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto context = vesk_render_bench::make_bench_context();
    if (!context) {
      state.SkipWithError(context.error().c_str());
      return;
    }
    state.ResumeTiming();
    {
      auto compositor = frame_compositor_new(*context, compositor_width, compositor_height);
      if (!compositor) {
        state.SkipWithError(to_string(compositor.error()).c_str());
        return;
      }
      state.PauseTiming();  // the compositor and the device are released outside the timing
    }
    context->reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FrameCompositorFreshDevice)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_FrameCompositorCacheHits(benchmark::State& state) {
  const auto& made = vesk_render_bench::bench_context();
  if (!made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  auto first = frame_compositor_new(*made, compositor_width, compositor_height);
  if (!first) {
    state.SkipWithError(to_string(first.error()).c_str());
    return;
  }
  for (auto _ : state) {
    auto second = frame_compositor_new(*made, compositor_width, compositor_height);
    if (!second) {
      state.SkipWithError(to_string(second.error()).c_str());
      return;
    }
    benchmark::DoNotOptimize(second->target_size);
  }
}
BENCHMARK(BM_FrameCompositorCacheHits)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
