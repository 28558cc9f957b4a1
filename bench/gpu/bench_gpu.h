#pragma once
// A device for the GPU benchmarks, or why there is none.
#include <expected>
#include <string>

#include "framework/gpu/gpu.h"

namespace vesk_gpu_bench {

using BenchGpu = vesk_gpu::GpuConnection;

inline std::expected<BenchGpu, std::string> make_bench_gpu(vesk_gpu::Backend backend) {
  auto library = vesk_gpu::Library::open(vesk_gpu::default_library_path());
  if (!library) return std::unexpected(library.error());
  return vesk_gpu::connect(*library, backend, {.label = "bench device", .features = {}});
}

}  // namespace vesk_gpu_bench
