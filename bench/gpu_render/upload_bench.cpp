// A 4 MiB table with 1 % of its 64-byte chunks changed per frame, uploaded by the diffing upload,
// beside one queue write of the whole table: the diffing upload should cost about what the
// changed bytes and one pass of comparison cost, well under the full write.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/gpu_render/bench_context.h"
#include "framework/gpu_render/growable_buffer.h"

namespace {

using namespace vesk_render;
namespace c = vesk_gpu::c;

constexpr std::size_t table_bytes = 4u << 20;
constexpr std::size_t chunks = table_bytes / diff_chunk_bytes;
constexpr std::size_t changed_chunks = chunks / 100;
constexpr std::size_t chunk_stride = chunks / changed_chunks;  // changed chunks far enough apart not to merge

void BM_UploadDiffOnePercent(benchmark::State& state) {
  const auto& made = vesk_render_bench::bench_context();
  if (!made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  const GpuContext& context = **made;
  std::vector<std::byte> table(table_bytes, std::byte{1});
  GrowableBuffer buffer("bench-table", c::buffer_usage::Storage | c::buffer_usage::CopyDst);
  buffer.upload_diff(context.device, table);
  std::uint8_t round = 0;
  std::uint64_t written = 0;
  for (auto _ : state) {
    ++round;
    for (std::size_t i = 0; i < changed_chunks; ++i) table[i * chunk_stride * diff_chunk_bytes] = std::byte{round};
    written += buffer.upload_diff(context.device, table);
    context.device.process_events();
  }
  state.counters["bytes_written_per_upload"] =
      static_cast<double>(written) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_UploadDiffOnePercent)->Unit(benchmark::kMicrosecond);

void BM_FullQueueWrite(benchmark::State& state) {
  const auto& made = vesk_render_bench::bench_context();
  if (!made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  const GpuContext& context = **made;
  const std::vector<std::byte> table(table_bytes, std::byte{1});
  auto buffer = context.device.create_buffer(
      {"bench-table-full", c::buffer_usage::Storage | c::buffer_usage::CopyDst, table_bytes});
  if (!buffer) {
    state.SkipWithError(buffer.error().c_str());
    return;
  }
  for (auto _ : state) {
    context.device.write_buffer(*buffer, 0, table);
    context.device.process_events();
  }
}
BENCHMARK(BM_FullQueueWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
