#pragma once
// The completion of mapping the GPU culling counters: the indirect draw arguments the culling
// shader wrote for both phases become drawn-instance and triangle statistics.
//
// The in-flight flag keeps one readback pending at a time. It is an atomic byte: the culling pass
// exchanges 0 for 1 (try_begin_cull_readback) before it starts a readback, and the completion
// stores 0 with release order, so the two threads never race on it. A failed mapping, or a
// readback dropped without an answer, clears the flag and keeps the previous statistics.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "framework/gpu/gpu.h"

namespace vesk_render {

// Five u32 per batch, as the culling shader writes them: index count, instance count, first
// index, base vertex, first instance.
inline constexpr std::size_t words_per_draw = 5;

struct CullStats {
  std::uint64_t triangles = 0;
  std::uint32_t passed_along = 0;  // the culling pass's own word, copied unchanged
  std::uint32_t phase1_instances = 0;
  std::uint32_t phase2_instances = 0;
  bool operator==(const CullStats&) const = default;
};
struct CullStatsSlot {
  std::mutex mutex;
  std::optional<CullStats> stats;  // set once the first readback completes
};

// What a frame that asked for the totals receives.
struct CullTotals {
  std::uint32_t instances = 0;  // both phases
  std::uint64_t triangles = 0;
  bool operator==(const CullTotals&) const = default;
};
struct CullTotalsSlot {
  std::mutex mutex;
  std::optional<CullTotals> totals;
};

using InFlightFlag = std::atomic<std::uint8_t>;
// The pass's side of the flag: true when it may start a readback (the flag went from 0 to 1).
bool try_begin_cull_readback(InFlightFlag& flag);

// The sums over the counter words: phase 1's B records, then phase 2's; a batch whose selection
// entry is false is left out (batches past the selection's end count), and words past the end of
// `words` read as 0.
CullStats cull_counts(std::span<const std::uint32_t> words, std::uint32_t batch_count,
                      const std::vector<bool>& selection, std::uint32_t passed_along);

class CullCounterReadback {
 public:
  struct Parts {
    std::shared_ptr<InFlightFlag> in_flight;
    vesk_gpu::BufferHandle buffer;  // mappable, 2 × phase_bytes long
    std::uint64_t phase_bytes = 0;
    std::uint32_t batch_count = 0;
    std::shared_ptr<const std::vector<bool>> selection;
    std::uint32_t passed_along = 0;
    std::shared_ptr<CullStatsSlot> stats;
    std::shared_ptr<CullTotalsSlot> totals;  // null when the frame did not ask for them
  };
  explicit CullCounterReadback(Parts parts) : parts_(std::move(parts)) {}
  CullCounterReadback(const CullCounterReadback&) = delete;
  CullCounterReadback& operator=(const CullCounterReadback&) = delete;
  // Unanswered: as a failed mapping.
  ~CullCounterReadback();

  // The mapping's answer: on success the mapped counters are summed into the slots and unmapped.
  void complete(bool mapped);

 private:
  Parts parts_;
  bool answered_ = false;
};

// Maps the counter buffer with `readback` as its completion (the pass has set the flag).
void start_cull_counter_readback(std::unique_ptr<CullCounterReadback> readback, const vesk_gpu::BufferHandle& buffer,
                                 std::uint64_t phase_bytes);

}  // namespace vesk_render
