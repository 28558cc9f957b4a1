#pragma once
// An open-addressed index of entry positions for a table that only ever appends: each slot holds
// one past an entry's position and the high half of its hash (0 marks an empty slot), probed
// linearly and kept at most half full. Each entry's hash is kept, in position order, so growing
// never hashes a key again. The owner keeps the entries and says when a position's key matches.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk_ui {

class PositionIndex {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Where a key stands: its entry's position, or kNone and the empty slot that would take it.
  struct Probe {
    std::size_t position = kNone;
    std::size_t slot = 0;
  };

  // The count of positions indexed.
  std::size_t size() const { return count_; }

  // The position whose entry `matches(position)` says has the key, else kNone.
  // Inline in every caller, as the probes they replace were: a pass makes several per node.
  template <class Matches>
  [[gnu::always_inline]] std::size_t find(std::uint64_t hash, Matches&& matches) const {
    if (slots_.empty()) return kNone;
    const auto tag = tag_of(hash);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.index == 0) return kNone;
      if (slot.hash == tag && matches(std::size_t{slot.index} - 1)) return slot.index - 1;
    }
  }

  // `find`, growing first so that a key not there has room: then `add` takes the probe's slot
  // without allocating.
  template <class Matches>
  [[gnu::always_inline]] Probe probe_for_add(std::uint64_t hash, Matches&& matches) {
    if ((count_ + 1) * 2 > slots_.size()) grow_for(count_);
    if (count_ == hashes_.size()) widen_hashes(count_ + 1);
    const auto tag = tag_of(hash);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.index == 0) return Probe{kNone, at};
      if (slot.hash == tag && matches(std::size_t{slot.index} - 1)) return Probe{std::size_t{slot.index} - 1, at};
    }
  }

  // Indexes the next position (`size()`) under `hash` in the empty slot `probe_for_add` answered,
  // with nothing added in between. The owner stores that entry first, so a failure to store it
  // leaves the index as it was; and since this allocates nothing (the probe made the room), an
  // entry stored is always indexed: the two never disagree on the positions.
  [[gnu::always_inline]] void add(const Probe& probe, std::uint64_t hash) noexcept {
    hashes_[count_++] = hash;
    slots_[probe.slot] = Slot{static_cast<std::uint32_t>(count_), tag_of(hash)};
  }

  // Asks the processor to fetch the slot a lookup of `hash` starts at.
  void prefetch(std::uint64_t hash) const {
    if (slots_.empty()) return;
    __builtin_prefetch(&slots_[static_cast<std::size_t>(hash) & (slots_.size() - 1)]);
  }

  // Room for `count` positions before the slots grow.
  void reserve(std::size_t count) {
    if (count > hashes_.size()) widen_hashes(count);
    if ((count + 1) * 2 > slots_.size()) grow_for(count);
  }

 private:
  struct Slot {
    std::uint32_t index = 0;
    std::uint32_t hash = 0;  // the high half of the key's hash; the low bits pick the slot
  };
  static std::uint32_t tag_of(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

  // Room for at least `count` kept hashes, doubling: the common add only stores one.
  [[gnu::noinline]] void widen_hashes(std::size_t count) {
    hashes_.resize(std::max({count, hashes_.size() * 2, std::size_t{16}}));
  }

  // Slots for `count` positions and one more (at least 16), at most half full, every kept position
  // placed again from its hash.
  void grow_for(std::size_t count) {
    const std::size_t size = std::max<std::size_t>(16, std::bit_ceil((count + 1) * 2));
    slots_.assign(size, Slot{});
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < count_; ++i) {
      std::size_t at = static_cast<std::size_t>(hashes_[i]) & mask;
      while (slots_[at].index != 0) at = (at + 1) & mask;
      slots_[at] = Slot{static_cast<std::uint32_t>(i + 1), tag_of(hashes_[i])};
    }
  }

  std::vector<std::uint64_t> hashes_;  // position for position, the first `count_` of them kept
  std::size_t count_ = 0;
  std::vector<Slot> slots_;
};

}  // namespace vesk_ui
