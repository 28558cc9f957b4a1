/*
 * Turns the indirect draw records of both culling phases, once their buffer is mapped, into
 * instance and triangle counts. start_cull_counter_readback hands the readback object to the map
 * callback, which takes it back and calls complete; that sums the words through cull_counts,
 * stores the results under each slot's mutex and then clears the in-flight flag. The flag must
 * have been taken with try_begin_cull_readback beforehand.
 */
#include "framework/gpu_render/cull_counter_readback.h"

#include <cstring>

namespace vesk_render {

namespace c = vesk_gpu::c;

bool try_begin_cull_readback(InFlightFlag& flag) {
  std::uint8_t expected = 0;
  return flag.compare_exchange_strong(expected, 1, std::memory_order_acq_rel, std::memory_order_acquire);
}

CullStats cull_counts(std::span<const std::uint32_t> words, std::uint32_t batch_count,
                      const std::vector<bool>& selection, std::uint32_t passed_along) {
  const auto word = [&](std::uint64_t index) -> std::uint32_t { return index < words.size() ? words[index] : 0; };
  CullStats stats{.passed_along = passed_along};
  for (std::uint64_t phase = 0; phase < 2; ++phase) {
    std::uint32_t& instances = phase == 0 ? stats.phase1_instances : stats.phase2_instances;
    for (std::uint32_t batch = 0; batch < batch_count; ++batch) {
      if (batch < selection.size() && !selection[batch]) continue;
      // With 3 batches, batch 2 of the second phase starts at word 5 × (1 × 3 + 2) = 25, so its
      // index count is word 25 and its instance count word 26.
      const std::uint64_t first = words_per_draw * (phase * batch_count + batch);
      const std::uint32_t index_count = word(first);
      const std::uint32_t instance_count = word(first + 1);
      instances += instance_count;
      // Widened to 64 bits before the product, which can exceed 32 bits for a heavily instanced
      // batch.
      stats.triangles += std::uint64_t{index_count / 3} * instance_count;
    }
  }
  return stats;
}

CullCounterReadback::~CullCounterReadback() {
  if (!answered_) complete(false);
}

void CullCounterReadback::complete(bool mapped) {
  answered_ = true;
  if (mapped) {
    const std::span<const std::byte> range = vesk_gpu::mapped_range(parts_.buffer, 0, 2 * parts_.phase_bytes);
    std::vector<std::uint32_t> words(range.size() / sizeof(std::uint32_t));
    if (!words.empty()) std::memcpy(words.data(), range.data(), words.size() * sizeof(std::uint32_t));
    vesk_gpu::unmap(parts_.buffer);
    const std::vector<bool> no_selection;
    const std::vector<bool>& selection = parts_.selection ? *parts_.selection : no_selection;
    const CullStats stats = cull_counts(words, parts_.batch_count, selection, parts_.passed_along);
    if (parts_.totals) {
      std::lock_guard lock(parts_.totals->mutex);
      parts_.totals->totals = CullTotals{stats.phase1_instances + stats.phase2_instances, stats.triangles};
    }
    std::lock_guard lock(parts_.stats->mutex);
    parts_.stats->stats = stats;
  }
  // Cleared after the slots are filled, so a pass that takes the flag again finds these statistics
  // already stored.
  if (parts_.in_flight) parts_.in_flight->store(0, std::memory_order_release);
  parts_ = {};
}

void start_cull_counter_readback(std::unique_ptr<CullCounterReadback> readback, const vesk_gpu::BufferHandle& buffer,
                                 std::uint64_t phase_bytes) {
  c::WGPUBufferMapCallbackInfo info{};
  info.mode = c::WGPUCallbackMode::AllowProcessEvents;
  info.callback = [](c::WGPUMapAsyncStatus status, c::WGPUStringView, void* userdata1, void*) {
    std::unique_ptr<CullCounterReadback> owner(static_cast<CullCounterReadback*>(userdata1));
    owner->complete(status == c::WGPUMapAsyncStatus::Success);
  };
  // Ownership travels through the raw pointer until the callback wraps it again, so the object
  // outlives this function.
  info.userdata1 = readback.release();
  buffer.table().buffer_map_async(buffer.get(), c::map_mode::Read, 0, static_cast<std::size_t>(2 * phase_bytes), info);
}

}  // namespace vesk_render
