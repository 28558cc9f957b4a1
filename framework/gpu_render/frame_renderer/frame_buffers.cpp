/*
 * Creates GPU buffers and reports any failed creation as the same out-of-memory RenderError,
 * whatever the underlying cause, so callers can pass the error on unchanged.
 */
#include "framework/gpu_render/frame_renderer/frame_buffers.h"

#include <string>

#include "framework/gpu_render/scene_pass/scene_utilities.h"

namespace vesk_render {

// The size is handed to the device as given, without the minimum or the rounding that the variant
// with data applies.
std::expected<vesk_gpu::BufferHandle, RenderError> frame_buffer(const vesk_gpu::Device& device, std::string_view label,
                                                                vesk_gpu::c::WGPUFlags usage, std::uint64_t size) {
  auto buffer = device.create_buffer({std::string(label), usage, size});
  if (!buffer) return std::unexpected(RenderError(GpuFault(OutOfMemory{})));
  // Moves the handle out of the local result, so ownership passes to the caller.
  return *std::move(buffer);
}

std::expected<vesk_gpu::BufferHandle, RenderError> frame_buffer_with_data(const vesk_gpu::Device& device,
                                                                          std::string_view label,
                                                                          vesk_gpu::c::WGPUFlags usage,
                                                                          std::span<const std::byte> bytes) {
  auto buffer = create_buffer_with_data(device, label, usage, bytes);
  if (!buffer) return std::unexpected(RenderError(GpuFault(OutOfMemory{})));
  return *std::move(buffer);
}

}  // namespace vesk_render
