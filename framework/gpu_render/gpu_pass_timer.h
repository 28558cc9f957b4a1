#pragma once
// How long each render-graph pass of a frame takes on the GPU, measured without ever waiting for
// it. A frame's measurement writes a timestamp when it begins and one after each pass, resolves
// them into a buffer before its encoder is finished, and is read back one or more frames later.
//
// Four slots let four frames be in flight; slot s owns queries 64 s .. 64 s + 63 of the query set
// and bytes 512 s .. 512 s + 511 of the resolve buffer. A slot's state is an atomic byte shared
// with the map-completion callback, which may run on another thread: 0 free, 1 resolved and
// waiting to be mapped, 2 mapping requested, 3 mapped and ready to read. The encoding thread moves
// it 1 -> 2 by compare-exchange; the callback stores 3 (or 0 when the map failed: that measurement
// is lost).
//
// The timer exists only on devices with timestamp queries: GpuPassTimer::create gives nothing
// elsewhere, and every caller then skips timing.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/gpu/gpu.h"

namespace vesk_render {

struct PassTiming {
  std::string label;
  float milliseconds = 0;
  bool operator==(const PassTiming&) const = default;
};
struct PassTimings {
  std::vector<PassTiming> passes;  // one per marked pass, in order
  float total_ms = 0;              // from the measurement's begin to its last mark
  bool operator==(const PassTimings&) const = default;
};

using TimerSlotState = std::atomic<std::uint8_t>;

struct TimerSlot {
  std::vector<std::string> labels;  // one per pass timestamp written in this slot
  vesk_gpu::BufferHandle readback;  // "pass-timestamps-readback", 512 bytes
  std::shared_ptr<TimerSlotState> state;
};

inline constexpr std::uint32_t timer_slot_count = 4;
inline constexpr std::uint32_t queries_per_slot = 64;
inline constexpr std::uint32_t timer_query_count = timer_slot_count * queries_per_slot;
inline constexpr std::uint64_t timer_slot_bytes = queries_per_slot * 8;

class GpuPassTimer {
 public:
  // The query set "pass-timestamps" (256 queries), the buffer "pass-timestamps-resolve" (2048
  // bytes) and four slots with their "pass-timestamps-readback" buffers; nothing when the device
  // lacks timestamp queries (or a buffer cannot be made).
  static std::optional<GpuPassTimer> create(const vesk_gpu::Device& device);
  // One owner: a copy would share the slot states with the original but not the labels.
  GpuPassTimer(GpuPassTimer&&) = default;
  GpuPassTimer& operator=(GpuPassTimer&&) = default;
  GpuPassTimer(const GpuPassTimer&) = delete;
  GpuPassTimer& operator=(const GpuPassTimer&) = delete;

  // The first free slot, its labels cleared and its query 0 written; nothing when all four are
  // still in flight (the frame is then not measured).
  std::optional<std::uint32_t> begin(vesk_gpu::CommandEncoder& encoder);
  // The slot's next timestamp, under `label`; once the slot holds 63 labels the mark is dropped.
  // A slot index of 4 or more stops the program.
  void write(vesk_gpu::CommandEncoder& encoder, std::uint32_t slot, std::string_view label);
  // Resolves the slot's queries and copies them into its readback buffer (state 1).
  void resolve(vesk_gpu::CommandEncoder& encoder, std::uint32_t slot);
  // Advances every slot's read-back without waiting (one non-blocking poll of the device) and
  // gives the latest measurement, or nothing before the first one completes.
  const std::optional<PassTimings>& results(const vesk_gpu::Device& device);

  std::uint8_t slot_state(std::uint32_t slot) const;
  const std::vector<std::string>& slot_labels(std::uint32_t slot) const;
  float timestamp_period() const { return timestamp_period_; }

 private:
  GpuPassTimer() = default;
  TimerSlot& slot_at(std::uint32_t slot);
  void write_timestamp(vesk_gpu::CommandEncoder& encoder, std::uint32_t query);
  void read_slot(TimerSlot& slot);

  std::array<TimerSlot, timer_slot_count> slots_;
  std::optional<PassTimings> results_;
  vesk_gpu::QuerySetHandle query_set_;
  std::uint32_t query_count_ = timer_query_count;
  vesk_gpu::BufferHandle resolve_buffer_;
  float timestamp_period_ = vesk_gpu::timestamp_period_ns;
};

// The durations of one slot's timestamps t0 .. tm with `labels`: total tm - t0, pass k from
// t(k+1) - tk for k below min(m, labels); each difference clamped at 0, converted with the period
// (nanoseconds per tick) to milliseconds.
PassTimings pass_timings_of(std::span<const std::uint64_t> ticks, const std::vector<std::string>& labels,
                            float timestamp_period);

}  // namespace vesk_render
