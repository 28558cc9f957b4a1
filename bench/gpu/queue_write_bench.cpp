// Queue writes of 64 bytes: through Device::write_buffer, and straight through the entry table
// with the raw pointers the wrapper would pass. The difference is the wrappers' overhead, which
// should be lost in the noise of the library's own work.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>

#include "bench/gpu/bench_gpu.h"

namespace {

using namespace vesk_gpu;

constexpr int writes_per_iteration = 100'000;

template <class Write>
void run_writes(benchmark::State& state, Write write) {
  auto gpu = vesk_gpu_bench::make_bench_gpu(Backend::null);
  if (!gpu) {
    state.SkipWithError(gpu.error().c_str());
    return;
  }
  auto buffer = gpu->device.create_buffer({"bench target", c::buffer_usage::CopyDst, 64});
  if (!buffer) {
    state.SkipWithError(buffer.error().c_str());
    return;
  }
  std::array<std::byte, 64> bytes{};
  for (auto _ : state) {
    for (int i = 0; i < writes_per_iteration; ++i) write(*gpu, *buffer, bytes);
    // Let the library retire its staging memory between rounds.
    gpu->device.process_events();
  }
  state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * writes_per_iteration,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_QueueWriteThroughWrappers(benchmark::State& state) {
  run_writes(state, [](const vesk_gpu_bench::BenchGpu& gpu, const BufferHandle& buffer,
                       const std::array<std::byte, 64>& bytes) { gpu.device.write_buffer(buffer, 0, bytes); });
}

void BM_QueueWriteThroughTable(benchmark::State& state) {
  run_writes(state, [](const vesk_gpu_bench::BenchGpu& gpu, const BufferHandle& buffer,
                       const std::array<std::byte, 64>& bytes) {
    const QueueHandle& queue = gpu.device.queue();
    queue.table().queue_write_buffer(queue.get(), buffer.get(), 0, bytes.data(), bytes.size());
  });
}

BENCHMARK(BM_QueueWriteThroughTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueueWriteThroughWrappers)->Unit(benchmark::kMillisecond);

}  // namespace
