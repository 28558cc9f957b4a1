#pragma once
// A device for the GPU benchmarks, or why there is none.
#include <expected>
#include <string>

#include "framework/gpu/gpu.h"

namespace vesk_gpu_bench {

struct BenchGpu {
  vesk_gpu::Instance instance;
  vesk_gpu::Adapter adapter;
  vesk_gpu::Device device;
};

inline std::expected<BenchGpu, std::string> make_bench_gpu(vesk_gpu::Backend backend) {
  auto library = vesk_gpu::Library::open(vesk_gpu::default_library_path());
  if (!library) return std::unexpected(library.error());
  auto instance = vesk_gpu::Instance::create(*library);
  if (!instance) return std::unexpected(instance.error());
  auto adapter = vesk_gpu::block_on(instance->request_adapter(backend));
  if (!adapter) return std::unexpected(adapter.error());
  auto device = vesk_gpu::block_on(adapter->request_device({.label = "bench device", .features = {}}));
  if (!device) return std::unexpected(device.error());
  return BenchGpu{*instance, *adapter, *device};
}

}  // namespace vesk_gpu_bench
