#pragma once
// The pool of mappable buffers the late culling phase copies both phases' indirect arguments
// into, so that the visible counts can be read back without ever waiting on the GPU. A slot is
// in use from its copy until its counters were read; a frame that finds every slot busy and the
// pool full skips the statistics. The mapping can only be asked for once the commands that copy
// into the buffer were submitted, so the copies wait in `pending` until then.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/cull_counter_readback.h"

namespace vesk_render {

inline constexpr std::size_t occlusion_counter_slots_max = 8;

// A slot holds both phases' arguments of every batch (20 bytes each): the next power of two of
// 40 x batches bytes.
std::uint64_t occlusion_counters_size(std::uint32_t batches);

struct OcclusionCounterSlot {
  vesk_gpu::BufferHandle buffer;  // "occlusion-counters"
  std::uint64_t size = 0;
  std::shared_ptr<InFlightFlag> in_use = std::make_shared<InFlightFlag>(0);
};

struct PendingCounterReadback {
  std::unique_ptr<CullCounterReadback> readback;
  vesk_gpu::BufferHandle buffer;
  std::uint64_t phase_bytes = 0;
};

struct OcclusionCounterPool {
  std::mutex mutex;
  std::vector<OcclusionCounterSlot> slots;
  std::vector<PendingCounterReadback> pending;
  // The last counters read back.
  std::shared_ptr<CullStatsSlot> stats = std::make_shared<CullStatsSlot>();
};

// The slot this frame copies into, marked in use and at least occlusion_counters_size(batches)
// bytes (a smaller one gets a new buffer): the first free one, else a new one while the pool
// holds fewer than eight; none when all eight are busy.
std::optional<OcclusionCounterSlot> take_counter_slot(OcclusionCounterPool& pool, const vesk_gpu::Device& device,
                                                      std::uint32_t batches);

// Starts the mapping of every copy recorded so far. Call it once the commands that made them were
// submitted (the prepass also does so at the start of the next frame's culling).
void start_counter_readbacks(OcclusionCounterPool& pool);

}  // namespace vesk_render
