#pragma once
// The GPU context of the render benchmarks (Vulkan, which is lavapipe on the build machines), made
// once per process, or why there is none.
#include <expected>
#include <memory>
#include <string>

#include "framework/gpu_render/gpu_context.h"

namespace vesk_render_bench {

inline const std::expected<std::shared_ptr<vesk_render::GpuContext>, std::string>& bench_context() {
  static const auto made = []() -> std::expected<std::shared_ptr<vesk_render::GpuContext>, std::string> {
    auto library = vesk_gpu::Library::open(vesk_gpu::default_library_path());
    if (!library) return std::unexpected(library.error());
    auto instance = vesk_gpu::Instance::create(*library);
    if (!instance) return std::unexpected(instance.error());
    vesk_render::GpuOptions options;
    options.backends = {vesk_gpu::Backend::vulkan};
    auto adapter = vesk_render::gpu_request_adapter(*instance, options);
    if (!adapter) return std::unexpected(vesk_render::to_string(adapter.error()));
    auto context = vesk_render::gpu_context_new(*instance, *adapter, options);
    if (!context) return std::unexpected(vesk_render::to_string(context.error()));
    return *context;
  }();
  return made;
}

}  // namespace vesk_render_bench
