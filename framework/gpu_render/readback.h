#pragma once
// Pixels of a GPU texture (or bytes of a buffer) back in memory as tightly packed rows. The copy
// records and submits a copy into a mappable staging buffer and starts its mapping; the caller
// then polls the device (device_poll) and gpu_readback_map until the rows come out.
//
// The map completion runs on whichever thread polls the device: it stores the outcome in the
// readback's map state (a mutex next to the outcome and the waiting task's waker) and wakes the
// waker. Nothing else is shared.
//
// The requests are checked: a width or texel size of 0, a row too long for the copy, or a plain
// read of more bytes than its buffer holds is refused with an error that names the value, since
// any of them would otherwise read outside the mapped range.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/fault_capture.h"
#include "framework/render/error.h"

namespace vesk_render {

struct GpuContext;

struct ReadbackRequest {
  vesk_gpu::TextureHandle texture;
  std::uint32_t mip_level = 0;
  std::uint32_t first_layer = 0;
  std::uint32_t layers = 1;  // 0 is taken as 1
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bytes_per_texel = 4;
  vesk_gpu::c::WGPUTextureAspect aspect = vesk_gpu::c::WGPUTextureAspect::All;
};

struct ReadbackLayout {
  std::uint32_t row_bytes = 0;         // width × bytes per texel
  std::uint32_t padded_row_bytes = 0;  // row_bytes rounded up to the copy row alignment (256)
  std::uint32_t rows = 0;              // height × layers
};

// The map state: pending while empty, then the mapping's outcome (the library's text on failure).
using MapOutcome = std::expected<void, std::string>;
using MapState = vesk_gpu::RequestSlot<MapOutcome>;

struct PendingReadback {
  std::optional<ReadbackLayout> layout;  // texture readbacks
  std::uint64_t byte_len = 0;            // plain buffer readbacks: the bytes to copy out
  vesk_gpu::Device device;               // for the caller's device_poll
  std::shared_ptr<DeviceLostSlot> device_lost;
  vesk_gpu::BufferHandle buffer;  // the staging buffer, mapped whole
  std::uint64_t buffer_size = 0;
  std::shared_ptr<MapState> map_state;
};

inline constexpr std::uint32_t copy_row_alignment = 256;

// The row pitch of a readback of `width` texels; an error names a value that cannot be copied.
std::expected<ReadbackLayout, RenderError> readback_layout(std::uint32_t width, std::uint32_t height,
                                                           std::uint32_t layers, std::uint32_t bytes_per_texel);

std::expected<PendingReadback, RenderError> gpu_readback_copy(const GpuContext& context,
                                                              const ReadbackRequest& request);
// The whole of an RGBA8 texture, mip 0, layer 0.
std::expected<PendingReadback, RenderError> gpu_readback_copy(const GpuContext& context,
                                                              const vesk_gpu::TextureHandle& texture);
// The first `byte_len` bytes of a buffer of `source_size` bytes (usage copy-source).
std::expected<PendingReadback, RenderError> gpu_readback_buffer(const GpuContext& context,
                                                                const vesk_gpu::BufferHandle& source,
                                                                std::uint64_t source_size, std::uint64_t byte_len);

// One poll step: empty while the mapping is pending (keeping `waker` to wake when it completes),
// then the bytes without row padding, or the error; the outcome is consumed once.
std::optional<std::expected<std::vector<std::byte>, RenderError>> gpu_readback_map(PendingReadback& pending,
                                                                                   const vesk::Waker& waker = {});

// The rows of `pending` on this thread: the device polled before each gpu_readback_map step,
// parked on the readback's waker in between (at most a millisecond at a time, since Dawn
// completes a mapping only while polled). A device lost meanwhile is the lost fault.
std::expected<std::vector<std::byte>, RenderError> gpu_readback_wait(PendingReadback& pending);

}  // namespace vesk_render
