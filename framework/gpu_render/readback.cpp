/*
 * Copies texture or buffer contents into a staging buffer the CPU can map, and hands the bytes out
 * once the mapping completes. A request is checked and sized first, then its copy is submitted,
 * and only then is the mapping started. The map callback and the reader meet in one shared,
 * mutex-guarded slot that holds the outcome and a waker. Callers either step gpu_readback_map
 * themselves, polling the device in between, or block in gpu_readback_wait, which does both.
 */
#include "framework/gpu_render/readback.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "framework/gpu/request.h"
#include "framework/gpu_render/gpu_context.h"

namespace vesk_render {

namespace c = vesk_gpu::c;

namespace {

RenderError refused(std::string message) { return Backend{"gpu_readback_copy", std::move(message)}; }

// Maps the whole staging buffer; the completion stores the outcome and wakes the waiting task.
std::shared_ptr<MapState> start_map(const vesk_gpu::BufferHandle& buffer, std::uint64_t size) {
  auto state = std::make_shared<MapState>();
  c::WGPUBufferMapCallbackInfo info{};
  // In this mode the callback runs only while events are being processed, so the slot stays empty
  // until the device is polled.
  info.mode = c::WGPUCallbackMode::AllowProcessEvents;
  info.callback = [](c::WGPUMapAsyncStatus status, c::WGPUStringView message, void* userdata1, void*) {
    auto target = vesk_gpu::take_slot<MapOutcome>(userdata1);
    if (status == c::WGPUMapAsyncStatus::Success) target->complete(MapOutcome());
    else target->complete(std::unexpected(vesk_gpu::text_of(message)));
  };
  // The callback turns this userdata back into the slot with take_slot, so both ends must agree on
  // the MapOutcome type.
  info.userdata1 = vesk_gpu::slot_userdata(state);
  buffer.table().buffer_map_async(buffer.get(), c::map_mode::Read, 0, static_cast<std::size_t>(size), info);
  return state;
}

std::expected<vesk_gpu::BufferHandle, RenderError> staging_buffer(const GpuContext& context, std::uint64_t size) {
  auto buffer = context.device.create_buffer(
      {"vesk-readback-staging", c::buffer_usage::MapRead | c::buffer_usage::CopyDst, size});
  if (!buffer) return std::unexpected(refused(buffer.error()));
  return *std::move(buffer);
}

PendingReadback pending_of(const GpuContext& context, vesk_gpu::BufferHandle buffer, std::uint64_t size) {
  PendingReadback pending{.layout = std::nullopt,
                          .byte_len = 0,
                          .device = context.device,
                          .device_lost = context.device_lost,
                          .buffer = std::move(buffer),
                          .buffer_size = size,
                          .map_state = nullptr};
  // Mapping starts from pending.buffer because the parameter has been moved from by now.
  pending.map_state = start_map(pending.buffer, size);
  return pending;
}

}  // namespace

// Works out the row pitch and row count, refusing what the 32-bit fields cannot hold. For 100 by
// 50 texels of 4 bytes in 2 layers, a row is 400 bytes padded to 512, and there are 100 rows. A
// height of 0 is accepted and gives zero rows.
std::expected<ReadbackLayout, RenderError> readback_layout(std::uint32_t width, std::uint32_t height,
                                                           std::uint32_t layers, std::uint32_t bytes_per_texel) {
  if (width == 0) return std::unexpected(refused("readback width 0: a readback needs at least one texel per row"));
  if (bytes_per_texel == 0) {
    return std::unexpected(refused("readback bytes per texel 0: a readback needs at least one byte per texel"));
  }
  // Widened before multiplying, so a huge width cannot wrap round to a small row that would pass
  // the checks below.
  const std::uint64_t row_bytes = std::uint64_t{width} * bytes_per_texel;
  const std::uint64_t padded = (row_bytes + copy_row_alignment - 1) / copy_row_alignment * copy_row_alignment;
  const std::uint64_t rows = std::uint64_t{height} * std::max(layers, 1u);
  constexpr std::uint64_t most = std::numeric_limits<std::uint32_t>::max();
  // The padded size is tested, not the plain one: a row of 4294967041 bytes still fits 32 bits,
  // but its padding would take it to 2^32. The longest row that passes is therefore 4294967040
  // bytes.
  if (padded > most) {
    return std::unexpected(refused(fmt::format("readback row of {} bytes: rows are at most {} bytes", row_bytes,
                                               most / copy_row_alignment * copy_row_alignment)));
  }
  if (rows > most) return std::unexpected(refused(fmt::format("readback of {} rows: at most {} rows", rows, most)));
  return ReadbackLayout{static_cast<std::uint32_t>(row_bytes), static_cast<std::uint32_t>(padded),
                        static_cast<std::uint32_t>(rows)};
}

std::expected<PendingReadback, RenderError> gpu_readback_copy(const GpuContext& context,
                                                              const ReadbackRequest& request) {
  // Checked before any GPU object is made, so a refused request records and submits nothing.
  auto layout = readback_layout(request.width, request.height, request.layers, request.bytes_per_texel);
  if (!layout) return std::unexpected(layout.error());
  // Must treat 0 layers as 1 just as readback_layout does, or the copy and the staging size would
  // disagree.
  const std::uint32_t layers = std::max(request.layers, 1u);
  vesk_gpu::CommandEncoder encoder = context.device.create_command_encoder("vesk-readback");
  // Both factors fit 32 bits, so the 64-bit product cannot overflow; 100 rows of 512 bytes need
  // 51200 bytes.
  const std::uint64_t size = std::uint64_t{layout->rows} * layout->padded_row_bytes;
  auto buffer = staging_buffer(context, size);
  if (!buffer) return std::unexpected(buffer.error());
  encoder.copy_texture_to_buffer(vesk_gpu::TextureRegion{request.texture, request.mip_level, request.first_layer,
                                                         request.aspect},
                                 *buffer, layout->padded_row_bytes, request.width, request.height, layers);
  // The submit has to come before pending_of starts the mapping, because WebGPU rejects a submit
  // that uses a buffer which is mapped or waiting to be mapped.
  context.device.submit_one(encoder.finish("vesk-readback"));
  PendingReadback pending = pending_of(context, *std::move(buffer), size);
  pending.layout = *layout;
  return pending;
}

std::expected<PendingReadback, RenderError> gpu_readback_copy(const GpuContext& context,
                                                              const vesk_gpu::TextureHandle& texture) {
  const c::WGPUExtent3D size = vesk_gpu::texture_size(texture);
  // The other fields keep their defaults, including 4 bytes per texel, so a format with another
  // texel size needs the ReadbackRequest overload.
  return gpu_readback_copy(context, ReadbackRequest{.texture = texture, .width = size.width, .height = size.height});
}

std::expected<PendingReadback, RenderError> gpu_readback_buffer(const GpuContext& context,
                                                                const vesk_gpu::BufferHandle& source,
                                                                std::uint64_t source_size, std::uint64_t byte_len) {
  if (byte_len > source_size) {
    return std::unexpected(
        refused(fmt::format("readback of {} bytes from a buffer of {} bytes", byte_len, source_size)));
  }
  // Buffer copies move whole 4-byte words.
  const std::uint64_t size = (byte_len + 3) / 4 * 4;
  auto buffer = staging_buffer(context, size);
  if (!buffer) return std::unexpected(buffer.error());
  vesk_gpu::CommandEncoder encoder = context.device.create_command_encoder("vesk-readback");
  encoder.copy_buffer_to_buffer(source, 0, *buffer, 0, size);
  context.device.submit_one(encoder.finish("vesk-readback"));
  PendingReadback pending = pending_of(context, *std::move(buffer), size);
  // Remembers the unrounded length so gpu_readback_map can drop the filler: 5 requested bytes are
  // copied as 8 and returned as 5.
  pending.byte_len = byte_len;
  return pending;
}

std::optional<std::expected<std::vector<std::byte>, RenderError>> gpu_readback_map(PendingReadback& pending,
                                                                                   const vesk::Waker& waker) {
  std::optional<MapOutcome> outcome;
  {
    // The check for an outcome and the storing of the waker share one lock; otherwise a completion
    // landing between them would find no waker and the wake-up would be lost.
    std::lock_guard lock(pending.map_state->mutex);
    if (!pending.map_state->value) {
      pending.map_state->waker = waker;
      return std::nullopt;
    }
    // Taking the outcome empties the slot, so a further call after a result would look like a
    // pending mapping. Stop polling once a value or an error has come out.
    outcome = std::exchange(pending.map_state->value, std::nullopt);
  }
  using Result = std::expected<std::vector<std::byte>, RenderError>;
  if (!*outcome) {
    return Result(std::unexpected(GpuFault(Internal{fmt::format("readback map: {}", outcome->error()), "take"})));
  }
  const std::span<const std::byte> range = vesk_gpu::mapped_range(pending.buffer, 0, pending.buffer_size);
  // A missing or short range is caught here, since the subspan and assign calls below rely on the
  // full staging size being present.
  if (range.size() != pending.buffer_size) {
    return Result(std::unexpected(GpuFault(Internal{
        fmt::format("readback range: no mapped range of {} bytes", pending.buffer_size), "copy_out"})));
  }
  std::vector<std::byte> bytes;
  if (pending.layout) {
    const ReadbackLayout& layout = *pending.layout;
    bytes.reserve(std::size_t{layout.rows} * layout.row_bytes);
    for (std::size_t row = 0; row < layout.rows; ++row) {
      // Rows start a padded pitch apart but only their real bytes are taken: with 400-byte rows
      // padded to 512, row 1 starts at byte 512 and the 112 bytes before it are skipped.
      const auto chunk = range.subspan(row * layout.padded_row_bytes, layout.row_bytes);
      bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
  } else {
    bytes.assign(range.begin(), range.begin() + static_cast<std::ptrdiff_t>(pending.byte_len));
  }
  // The range points into mapped memory, so the unmap must wait until the bytes have been copied
  // out.
  vesk_gpu::unmap(pending.buffer);
  return Result(std::move(bytes));
}

std::expected<std::vector<std::byte>, RenderError> gpu_readback_wait(PendingReadback& pending) {
  // Dawn completes a mapping only while the device is polled, so each step polls it first.
  struct Future {
    PendingReadback& pending;
    std::optional<std::expected<std::vector<std::byte>, RenderError>> poll(const vesk::Waker& waker) {
      // Polling first lets the map callback run in this very step, so the call below can already
      // find the outcome. A failed poll ends the wait without looking at the slot.
      if (auto polled = device_poll(pending.device, *pending.device_lost); !polled) {
        return std::unexpected(RenderError(GpuFault(DeviceLost{polled.error()})));
      }
      return gpu_readback_map(pending, waker);
    }
  };
  return vesk_gpu::block_on(Future{pending});
}

}  // namespace vesk_render
