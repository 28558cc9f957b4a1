// A full-HD RGBA8 readback (copy into the staging buffer, map, copy-out without row padding)
// beside a memcpy of the same 8 MB: the difference is what the GPU path costs over touching the
// bytes once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/gpu_render/bench_context.h"
#include "framework/gpu_render/readback.h"

namespace {

using namespace vesk_render;
namespace c = vesk_gpu::c;

constexpr std::uint32_t width = 1920;
constexpr std::uint32_t height = 1080;

void BM_ReadbackFullHd(benchmark::State& state) {
  const auto& made = vesk_render_bench::bench_context();
  if (!made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  const GpuContext& context = **made;
  // CopyDst allows the upload below and CopySrc the readback copy in the loop.
  const vesk_gpu::TextureHandle texture = context.device.create_texture(
      {.label = "bench-frame", .usage = c::texture_usage::CopySrc | c::texture_usage::CopyDst, .width = width,
       .height = height});
  // Widening to size_t first keeps the product out of 32-bit arithmetic; it comes to 8,294,400
  // bytes.
  const std::vector<std::byte> pixels(std::size_t{width} * height * 4, std::byte{0x5a});
  // A row is 1920 × 4 = 7,680 bytes, exactly 30 × 256, so at this width WebGPU's 256-byte row
  // alignment adds no padding. Another width could add some and change what the copy-out costs.
  context.device.write_texture(texture, pixels, width * 4, width, height);
  for (auto _ : state) {
    auto pending = gpu_readback_copy(context, texture);
    if (!pending) {
      state.SkipWithError(to_string(pending.error()).c_str());
      return;
    }
    // The result has three states: an empty optional while the map is pending, then either an
    // error or the rows.
    std::optional<std::expected<std::vector<std::byte>, RenderError>> rows;
    while (!(rows = gpu_readback_map(*pending))) {
      // Polling the device lets the pending map finish. The false return must end the benchmark,
      // as the loop would otherwise spin forever on a lost device.
      if (!device_poll(context)) {
        state.SkipWithError("the device was lost");
        return;
      }
    }
    if (!*rows) {
      state.SkipWithError(to_string(rows->error()).c_str());
      return;
    }
    benchmark::DoNotOptimize((*rows)->data());
  }
  // The cast comes first so that the whole product is 64-bit: 1,000 iterations are about 8.3
  // billion bytes, beyond 32 bits.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height * 4);
}
BENCHMARK(BM_ReadbackFullHd)->Unit(benchmark::kMillisecond);

void BM_MemcpyFullHd(benchmark::State& state) {
  const std::vector<std::byte> source(std::size_t{width} * height * 4, std::byte{0x5a});
  // The constructor zeroes the target, so its pages are touched before timing starts.
  std::vector<std::byte> target(source.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height * 4);
}
BENCHMARK(BM_MemcpyFullHd)->Unit(benchmark::kMillisecond);

}  // namespace
