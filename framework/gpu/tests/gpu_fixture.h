#pragma once
// The real GPU for tests: Dawn from the pinned package on the backend VESK_GPU_BACKENDS names
// first (Vulkan on lavapipe by default). Without the library or an adapter a test skips, and fails
// under CI=true.
#include <gtest/gtest.h>

#include <expected>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/testing/real_components.h"

namespace vesk_gpu_testing {

using GpuSetup = vesk_gpu::GpuConnection;

inline std::expected<GpuSetup, std::string> make_gpu(vesk_gpu::Backend backend,
                                                     std::vector<vesk_gpu::c::WGPUFeatureName> features = {}) {
  auto library = vesk_gpu::Library::open(vesk_gpu::default_library_path());
  if (!library) return std::unexpected(library.error());
  return vesk_gpu::connect(*library, backend, {.label = "test device", .features = std::move(features)});
}

// Pops the scope the caller pushed; empty when it caught nothing, else the error's text.
inline std::string popped_error(const vesk_gpu::Device& device) {
  auto popped = vesk_gpu::block_on(device.pop_error_scope());
  if (!popped) return popped.error();
  return popped->has_value() ? (*popped)->error_class + ": " + (*popped)->message : std::string();
}

// The buffer's first `size` bytes, mapped, copied out and unmapped.
inline std::expected<std::vector<std::byte>, std::string> read_buffer(const vesk_gpu::Device& device,
                                                                      const vesk_gpu::BufferHandle& buffer,
                                                                      std::size_t size) {
  auto mapped = vesk_gpu::block_on(device.map_read(buffer, 0, size));
  if (!mapped) return std::unexpected(mapped.error());
  auto range = vesk_gpu::mapped_range(buffer, 0, size);
  std::vector<std::byte> bytes(range.begin(), range.end());
  vesk_gpu::unmap(buffer);
  if (bytes.size() != size) return std::unexpected(std::string("the mapped range is not the size asked for"));
  return bytes;
}

inline vesk_gpu::Backend first_backend() {
  auto backends = vesk_gpu::backends_from_environment({vesk_gpu::Backend::vulkan});
  return backends ? backends->front() : vesk_gpu::Backend::vulkan;
}

// One device per backend and test executable, made on first use and kept to the end: tests that
// need a device of their own (loss, injected errors) make one with make_gpu. Keeping it also
// keeps the Vulkan driver loaded, so that leak reports can still name the driver's frames.
inline const std::expected<GpuSetup, std::string>& shared_gpu(vesk_gpu::Backend backend) {
  static std::mutex mutex;
  static auto* made = new std::map<vesk_gpu::Backend, const std::expected<GpuSetup, std::string>*>();
  std::lock_guard lock(mutex);
  auto& slot = (*made)[backend];
  if (slot == nullptr) slot = new std::expected<GpuSetup, std::string>(make_gpu(backend));
  return *slot;
}

}  // namespace vesk_gpu_testing
