#include "framework/fx/spawn_event_list.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace vesk_fx {
namespace {

// A key whose integer order is the IEEE-754 total order of the float.
std::int32_t spawn_time_order(float x) {
  const auto bits = std::bit_cast<std::int32_t>(x);
  return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

}  // namespace

// With no free slot no event can spawn, so none is kept.
SpawnEventList::SpawnEventList(std::uint64_t free_slots)
    : capacity_(free_slots == 0 ? 0 : free_slots + kSpawnEventsBeyondFreeSlots),
      steps_left_(capacity_ + kEmissionStepsBeyondKeptEvents) {}

bool SpawnEventList::earlier(const Entry& a, const Entry& b) {
  return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
}

bool SpawnEventList::take_step() {
  if (steps_left_ == 0) {
    keys_unknown_ = true;
    return false;
  }
  --steps_left_;
  return true;
}

void SpawnEventList::count_key(std::uint32_t key) { left_out_next_key_ = std::max(left_out_next_key_, key + 1u); }

bool SpawnEventList::would_keep(float time) const {
  if (!full()) return true;
  // Equal times: the new event has the later sequence, so it does not come first.
  return !kept_.empty() && spawn_time_order(time) < kept_.front().order;
}

bool SpawnEventList::leave_out(std::uint32_t key) {
  if (left_out_keys_left_ == 0) {
    keys_unknown_ = true;
    return false;
  }
  --left_out_keys_left_;
  count_key(key);
  return true;
}

void SpawnEventList::offer(const SpawnEvent& event) {
  const Entry entry{spawn_time_order(event.time), offered_++, event};
  if (kept_.size() < capacity_) {
    kept_.push_back(entry);
    if (kept_.size() == capacity_) std::make_heap(kept_.begin(), kept_.end(), earlier);
    return;
  }
  // Full: the latest kept event sits at the front and gives way to an earlier one.
  if (kept_.empty() || !earlier(entry, kept_.front())) {
    count_key(event.key);
    return;
  }
  std::pop_heap(kept_.begin(), kept_.end(), earlier);
  count_key(kept_.back().event.key);
  kept_.back() = entry;
  std::push_heap(kept_.begin(), kept_.end(), earlier);
}

void SpawnEventList::leave_out_sequence(std::uint64_t first, std::uint64_t end) {
  if (first >= end) return;
  const std::uint64_t last = end - 1;
  // Across a multiple of 2^32 the run passes n mod 2^32 = 0xFFFFFFFF, the largest next key.
  const bool wraps = (first >> 32) != (last >> 32);
  left_out_next_key_ =
      std::max(left_out_next_key_, wraps ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(last));
}

std::uint64_t SpawnEventList::room() const { return capacity_ - kept_.size(); }

std::vector<SpawnEvent> SpawnEventList::take_sorted() {
  std::sort(kept_.begin(), kept_.end(), earlier);
  std::vector<SpawnEvent> events;
  events.reserve(kept_.size());
  for (const Entry& entry : kept_) events.push_back(entry.event);
  kept_.clear();
  return events;
}

std::uint32_t SpawnEventList::next_key_after_left_out(std::uint32_t next_key) const {
  if (keys_unknown_) return std::numeric_limits<std::uint32_t>::max();
  return std::max(next_key, left_out_next_key_);
}

}  // namespace vesk_fx
