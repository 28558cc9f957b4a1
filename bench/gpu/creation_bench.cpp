// For information: instance, adapter and device creation on each backend. The first creation in
// the process loads and initialises the driver (cold); the counter cold_ms keeps it apart from
// the measured, warm, creations that follow.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/gpu/bench_gpu.h"

namespace {

using namespace vesk_gpu;

void BM_CreateDevice(benchmark::State& state) {
  const auto backend = static_cast<Backend>(state.range(0));
  const auto cold_start = std::chrono::steady_clock::now();
  auto cold = vesk_gpu_bench::make_bench_gpu(backend);
  const std::chrono::duration<double, std::milli> cold_time = std::chrono::steady_clock::now() - cold_start;
  if (!cold) {
    state.SkipWithError(cold.error().c_str());
    return;
  }
  for (auto _ : state) {
    auto warm = vesk_gpu_bench::make_bench_gpu(backend);
    if (!warm) {
      state.SkipWithError(warm.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(warm->device.handle().get());
  }
  state.counters["cold_ms"] = cold_time.count();
}

BENCHMARK(BM_CreateDevice)
    ->ArgName("backend")
    ->Arg(static_cast<int>(Backend::vulkan))
    ->Arg(static_cast<int>(Backend::gles))
    ->Arg(static_cast<int>(Backend::null))
    ->Unit(benchmark::kMillisecond);

}  // namespace
