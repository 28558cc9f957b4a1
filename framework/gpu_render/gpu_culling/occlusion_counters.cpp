/*
 * Hands out readback buffers from a bounded pool and later starts their mappings. A slot is
 * claimed through its in_use flag, and the mutex guards both the slot list and the pending list.
 */
#include "framework/gpu_render/gpu_culling/occlusion_counters.h"

#include <utility>

#include "framework/gpu_render/growable_buffer.h"

namespace vesk_render {

std::uint64_t occlusion_counters_size(std::uint32_t batches) {
  // Three batches need 120 bytes and get 128, so small changes in the batch count reuse the
  // buffer.
  return next_power_of_two(std::uint64_t{40} * batches);
}

std::optional<OcclusionCounterSlot> take_counter_slot(OcclusionCounterPool& pool, const vesk_gpu::Device& device,
                                                      std::uint32_t batches) {
  const std::uint64_t needed = std::uint64_t{40} * batches;
  std::lock_guard lock(pool.mutex);
  OcclusionCounterSlot* slot = nullptr;
  for (OcclusionCounterSlot& candidate : pool.slots) {
    if (try_begin_cull_readback(*candidate.in_use)) {
      slot = &candidate;
      break;
    }
  }
  if (slot == nullptr) {
    if (pool.slots.size() >= occlusion_counter_slots_max) return std::nullopt;
    slot = &pool.slots.emplace_back();
    slot->in_use->store(1, std::memory_order_release);
  }
  if (slot->size < needed || !slot->buffer) {
    const std::uint64_t size = occlusion_counters_size(batches);
    auto made = device.create_buffer(
        {"occlusion-counters", vesk_gpu::c::buffer_usage::MapRead | vesk_gpu::c::buffer_usage::CopyDst, size});
    if (!made) {
      // Releasing the flag lets a later frame claim this slot and try the allocation again.
      slot->in_use->store(0, std::memory_order_release);
      return std::nullopt;
    }
    slot->buffer = std::move(*made);
    slot->size = size;
  }
  return *slot;
}

void start_counter_readbacks(OcclusionCounterPool& pool) {
  std::vector<PendingCounterReadback> pending;
  {
    std::lock_guard lock(pool.mutex);
    // Swapping the list out lets the readbacks start without holding the mutex.
    pending.swap(pool.pending);
  }
  for (PendingCounterReadback& one : pending) {
    start_cull_counter_readback(std::move(one.readback), one.buffer, one.phase_bytes);
  }
}

}  // namespace vesk_render
