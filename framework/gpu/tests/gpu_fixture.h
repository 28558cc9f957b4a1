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

struct GpuSetup {
  std::shared_ptr<const vesk_gpu::Library> library;
  vesk_gpu::Instance instance;
  vesk_gpu::Adapter adapter;
  vesk_gpu::Device device;
};

inline std::expected<GpuSetup, std::string> make_gpu(vesk_gpu::Backend backend,
                                                     std::vector<vesk_gpu::c::WGPUFeatureName> features = {}) {
  auto library = vesk_gpu::Library::open(vesk_gpu::default_library_path());
  if (!library) return std::unexpected(library.error());
  auto instance = vesk_gpu::Instance::create(*library);
  if (!instance) return std::unexpected(instance.error());
  auto adapter = vesk_gpu::block_on(instance->request_adapter(backend));
  if (!adapter) return std::unexpected(adapter.error());
  auto device = vesk_gpu::block_on(adapter->request_device({.label = "test device", .features = features}));
  if (!device) return std::unexpected(device.error());
  return GpuSetup{*library, *instance, *adapter, *device};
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
