/*
 * Measures passes by writing timestamps between them, resolving these into one shared buffer,
 * copying them to a mappable buffer per slot and converting the mapped ticks to milliseconds. A
 * measurement calls begin, then write after each pass, then resolve on the same encoder. That
 * encoder's commands must be submitted before results is next called, because WebGPU rejects a
 * submission using a buffer that is mapped or being mapped. The slot's atomic state carries it
 * through these stages, and its label count tells how many timestamps it holds.
 */
#include "framework/gpu_render/gpu_pass_timer.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "framework/base/fatal.h"

namespace vesk_render {

namespace c = vesk_gpu::c;

namespace {

enum SlotState : std::uint8_t { slot_free = 0, slot_resolved = 1, slot_mapping = 2, slot_mapped = 3 };

// Ticks to milliseconds; a negative difference (a timestamp below its predecessor) counts as 0.
float milliseconds_between(std::uint64_t from, std::uint64_t to, float period) {
  // The comparison comes first because the unsigned subtraction would otherwise wrap to a huge
  // duration.
  const std::uint64_t ticks = to > from ? to - from : 0;
  return static_cast<float>(ticks) * period / 1'000'000.0f;
}

// The mapping's completion stores the slot's next state; the callback owns a reference to it, so
// a timer dropped while a map is pending leaves nothing dangling.
void start_slot_map(const vesk_gpu::BufferHandle& buffer, const std::shared_ptr<TimerSlotState>& state) {
  c::WGPUBufferMapCallbackInfo info{};
  // In this mode the completion is delivered while events are processed, which results does on
  // each call.
  info.mode = c::WGPUCallbackMode::AllowProcessEvents;
  info.callback = [](c::WGPUMapAsyncStatus status, c::WGPUStringView, void* userdata1, void*) {
    // Takes back the heap-allocated shared_ptr made below, so it is deleted when the callback
    // returns, whether or not the map succeeded.
    std::unique_ptr<std::shared_ptr<TimerSlotState>> owner(static_cast<std::shared_ptr<TimerSlotState>*>(userdata1));
    (*owner)->store(status == c::WGPUMapAsyncStatus::Success ? slot_mapped : slot_free, std::memory_order_release);
  };
  // The callback is a plain C function pointer and cannot capture, so the reference to the state
  // travels as user data.
  info.userdata1 = new std::shared_ptr<TimerSlotState>(state);
  buffer.table().buffer_map_async(buffer.get(), c::map_mode::Read, 0, timer_slot_bytes, info);
}

}  // namespace

PassTimings pass_timings_of(std::span<const std::uint64_t> ticks, const std::vector<std::string>& labels,
                            float timestamp_period) {
  PassTimings timings;
  if (ticks.empty()) return timings;
  // The empty case has returned above; without that, size() - 1 would wrap.
  const std::size_t m = ticks.size() - 1;
  timings.total_ms = milliseconds_between(ticks.front(), ticks.back(), timestamp_period);
  // Ticks {100, 300, 600} with two labels give passes of 200 and 300 ticks and a total of 500. If
  // there are fewer labels than intervals, the total still spans all ticks.
  const std::size_t passes = std::min(m, labels.size());
  timings.passes.reserve(passes);
  for (std::size_t k = 0; k < passes; ++k) {
    timings.passes.push_back({labels[k], milliseconds_between(ticks[k], ticks[k + 1], timestamp_period)});
  }
  return timings;
}

std::optional<GpuPassTimer> GpuPassTimer::create(const vesk_gpu::Device& device) {
  if (!device.has_feature(c::WGPUFeatureName::TimestampQuery)) return std::nullopt;
  GpuPassTimer timer;
  timer.query_set_ = device.create_timestamp_query_set("pass-timestamps", timer_query_count);
  // Resolving and reading back need separate buffers, since WebGPU lets MapRead be combined only
  // with CopyDst.
  auto resolve = device.create_buffer({"pass-timestamps-resolve", c::buffer_usage::QueryResolve |
                                                                      c::buffer_usage::CopySrc,
                                       timer_slot_count * timer_slot_bytes});
  if (!resolve || !timer.query_set_) return std::nullopt;
  timer.resolve_buffer_ = *std::move(resolve);
  for (TimerSlot& slot : timer.slots_) {
    auto readback = device.create_buffer(
        {"pass-timestamps-readback", c::buffer_usage::MapRead | c::buffer_usage::CopyDst, timer_slot_bytes});
    if (!readback) return std::nullopt;
    slot.readback = *std::move(readback);
    slot.state = std::make_shared<TimerSlotState>(slot_free);
  }
  return timer;
}

namespace {

void check_slot(std::uint32_t slot) {
  if (slot >= timer_slot_count) {
    vesk::fatal(fmt::format("pass timer: slot index {} is out of range for {} slots", slot, timer_slot_count));
  }
}

}  // namespace

TimerSlot& GpuPassTimer::slot_at(std::uint32_t slot) {
  check_slot(slot);
  return slots_[slot];
}

std::uint8_t GpuPassTimer::slot_state(std::uint32_t slot) const {
  check_slot(slot);
  return slots_[slot].state->load(std::memory_order_acquire);
}

const std::vector<std::string>& GpuPassTimer::slot_labels(std::uint32_t slot) const {
  check_slot(slot);
  return slots_[slot].labels;
}

void GpuPassTimer::write_timestamp(vesk_gpu::CommandEncoder& encoder, std::uint32_t query) {
  // An empty compute pass whose only content is its beginning-of-pass write puts a timestamp
  // between the neighbouring passes without timestamp writes inside them.
  const vesk_gpu::PassTimestamp timestamp{query_set_, query};
  vesk_gpu::ComputePass pass = encoder.begin_compute_pass("timestamp", &timestamp);
}

// The slot stays slot_free until resolve changes its state, so each begin needs its resolve before
// the next begin; otherwise the same slot is handed out again.
std::optional<std::uint32_t> GpuPassTimer::begin(vesk_gpu::CommandEncoder& encoder) {
  for (std::uint32_t s = 0; s < timer_slot_count; ++s) {
    if (slots_[s].state->load(std::memory_order_acquire) != slot_free) continue;
    slots_[s].labels.clear();
    write_timestamp(encoder, s * queries_per_slot);
    return s;
  }
  return std::nullopt;
}

void GpuPassTimer::write(vesk_gpu::CommandEncoder& encoder, std::uint32_t slot, std::string_view label) {
  TimerSlot& target = slot_at(slot);
  const auto marks = static_cast<std::uint32_t>(target.labels.size());
  // Query 0 of the slot belongs to begin, which leaves 63 for marks. With 62 labels the next mark
  // takes the last query, and with 63 it would run into the next slot's range.
  if (marks >= queries_per_slot - 1) return;
  // The label count doubles as the write position: slot 2 with 3 labels writes query 2 * 64 + 3 +
  // 1 = 132.
  write_timestamp(encoder, slot * queries_per_slot + marks + 1);
  target.labels.emplace_back(label);
}

void GpuPassTimer::resolve(vesk_gpu::CommandEncoder& encoder, std::uint32_t slot) {
  TimerSlot& target = slot_at(slot);
  // One more than the labels, for the timestamp begin wrote.
  const auto count = static_cast<std::uint32_t>(target.labels.size()) + 1;
  // Slot 3 starts at byte 1536. The 512-byte stride also meets the 256-byte alignment WebGPU
  // demands of a resolve destination.
  const std::uint64_t offset = std::uint64_t{slot} * timer_slot_bytes;
  encoder.resolve_query_set(query_set_, slot * queries_per_slot, count, resolve_buffer_, offset);
  // Copies only the timestamps written, so the rest of the readback buffer may hold values from an
  // earlier use; read_slot limits itself to the same count.
  encoder.copy_buffer_to_buffer(resolve_buffer_, offset, target.readback, 0, std::uint64_t{count} * 8);
  target.state->store(slot_resolved, std::memory_order_release);
}

// Expects a slot in slot_mapped. The ticks are copied out before the unmap, which ends access to
// the mapped range, and the slot is freed only after it, so a new measurement never gets a buffer
// that is still mapped.
void GpuPassTimer::read_slot(TimerSlot& slot) {
  const std::span<const std::byte> mapped = vesk_gpu::mapped_range(slot.readback, 0, timer_slot_bytes);
  const std::size_t values = std::min(slot.labels.size() + 1, mapped.size() / 8);
  std::vector<std::uint64_t> ticks(values);
  if (values > 0) std::memcpy(ticks.data(), mapped.data(), values * 8);
  vesk_gpu::unmap(slot.readback);
  slot.state->store(slot_free, std::memory_order_release);
  // Still reads the labels after the slot is marked free, so begin, which clears them, must not
  // run concurrently.
  results_ = pass_timings_of(ticks, slot.labels, timestamp_period_);
}

const std::optional<PassTimings>& GpuPassTimer::results(const vesk_gpu::Device& device) {
  for (TimerSlot& slot : slots_) {
    // Set again for each slot, because a failed exchange overwrites it with the state found.
    std::uint8_t expected = slot_resolved;
    if (slot.state->compare_exchange_strong(expected, slot_mapping, std::memory_order_acq_rel)) {
      start_slot_map(slot.readback, slot.state);
    }
  }
  // Sits between the two loops so that a map finishing in this poll is read in the same call.
  device.process_events();
  for (TimerSlot& slot : slots_) {
    if (slot.state->load(std::memory_order_acquire) == slot_mapped) read_slot(slot);
  }
  // Until another slot is read, this keeps returning the previous measurement; the reference is to
  // a member that a later call may overwrite.
  return results_;
}

}  // namespace vesk_render
