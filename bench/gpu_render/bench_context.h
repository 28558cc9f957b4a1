#pragma once
// The GPU context of the render benchmarks (Vulkan, which is lavapipe on the build machines), made
// once per process, or why there is none.
#include <expected>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/readback.h"

namespace vesk_render_bench {

// A new context on a new device (with its own, empty pipeline cache).
inline std::expected<std::shared_ptr<vesk_render::GpuContext>, std::string> make_bench_context() {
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
}

inline const std::expected<std::shared_ptr<vesk_render::GpuContext>, std::string>& bench_context() {
  static const auto made = make_bench_context();
  return made;
}

// Waits for the submitted work by reading back one texel of `texture` (any format of at most four
// bytes a texel); false, with the benchmark skipped, when that fails.
inline bool wait_for_gpu(benchmark::State& state, const vesk_render::GpuContext& context,
                         const vesk_gpu::TextureHandle& texture) {
  auto pending = vesk_render::gpu_readback_copy(
      context, vesk_render::ReadbackRequest{.texture = texture, .width = 1, .height = 1});
  if (!pending) {
    state.SkipWithError(vesk_render::to_string(pending.error()).c_str());
    return false;
  }
  std::optional<std::expected<std::vector<std::byte>, vesk_render::RenderError>> rows;
  while (!(rows = vesk_render::gpu_readback_map(*pending))) {
    if (!vesk_render::device_poll(context)) {
      state.SkipWithError("the device was lost");
      return false;
    }
  }
  if (!*rows) {
    state.SkipWithError(vesk_render::to_string(rows->error()).c_str());
    return false;
  }
  return true;
}

}  // namespace vesk_render_bench
