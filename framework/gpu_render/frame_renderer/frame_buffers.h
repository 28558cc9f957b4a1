#pragma once
// The frame renderer's fixed buffers. A creation that fails (only a size past what the device
// can hold makes it fail) ends the construction as the GPU's out-of-memory fault.
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "framework/gpu/gpu.h"
#include "framework/render/error.h"

namespace vesk_render {

std::expected<vesk_gpu::BufferHandle, RenderError> frame_buffer(const vesk_gpu::Device& device, std::string_view label,
                                                                vesk_gpu::c::WGPUFlags usage, std::uint64_t size);
// `create_buffer_with_data`: max(length, 16) bytes rounded up to whole words, usage plus
// copy-destination, the bytes written through the queue.
std::expected<vesk_gpu::BufferHandle, RenderError> frame_buffer_with_data(const vesk_gpu::Device& device,
                                                                          std::string_view label,
                                                                          vesk_gpu::c::WGPUFlags usage,
                                                                          std::span<const std::byte> bytes);

}  // namespace vesk_render
