#pragma once
// Every queue write of a scripted Null device, kept with its bytes and passed on to the real
// entry: the tests of the draw preparation read back what each step wrote into which buffer.
// Install it from a fixture's script_entries (`scripted.queue_write_buffer = &QueueWrites::write`)
// after `QueueWrites::clear()`.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu/scripted_table.h"

namespace vesk_render_testing {

struct QueueWrites {
  struct Write {
    const void* buffer = nullptr;
    std::uint64_t offset = 0;
    std::vector<std::byte> bytes;
  };
  static inline std::mutex mutex;
  static inline std::vector<Write> writes;

  static void write(vesk_gpu::c::WGPUQueue queue, vesk_gpu::c::WGPUBuffer buffer, std::uint64_t offset,
                    const void* data, std::size_t size) {
    {
      std::lock_guard lock(mutex);
      const auto* first = static_cast<const std::byte*>(data);
      writes.push_back({buffer, offset, std::vector<std::byte>(first, first + size)});
    }
    vesk_gpu::ScriptedTable::active().real().queue_write_buffer(queue, buffer, offset, data, size);
  }
  // The writes into `buffer`, in their order.
  static std::vector<Write> to(const vesk_gpu::BufferHandle& buffer) {
    std::lock_guard lock(mutex);
    std::vector<Write> out;
    for (const Write& w : writes) {
      if (w.buffer == static_cast<const void*>(buffer.get())) out.push_back(w);
    }
    return out;
  }
  static void clear() {
    std::lock_guard lock(mutex);
    writes.clear();
  }
};

}  // namespace vesk_render_testing
