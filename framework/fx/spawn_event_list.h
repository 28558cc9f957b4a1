#pragma once
// The spawn events of one emitter update, with the work they cost bounded.
//
// An update spawns its events in time order until the particle list is full, and every event,
// spawned or not, moves the emitter's next key past its own. A huge rate, a burst count near 2^32
// or a cycle far shorter than the step would otherwise make one update generate billions of
// events that find no free slot. This list keeps only the earliest events (by time, equal times
// in the order they were offered), as many as there are free slots plus a margin for particles
// that die at birth, and none at all when no slot is free. An event that sorts after every kept
// one while the list is full is never offered: only its key is counted, and a whole run of them
// (the rest of a burst, the rest of a cycle's rate spawns) ends at the first key the budget for
// them cannot pay for. From there on, and when the steps of the emission itself (cycles, bursts,
// candidate spawns) are spent, the keys not reached are taken to be past every key: next key
// 0xFFFFFFFF, which the largest of that many hashed keys lies close below (by about 2^15).
//
// Left-out events all sort after the kept ones (or, where the caller knows them to die at birth,
// would take no slot), so an update gives exactly what generating every event gives unless a
// budget runs out or more than kSpawnEventsBeyondFreeSlots kept events die at birth ahead of the
// ones that fill the list; ordinary settings come nowhere near any of these.
#include <cstdint>
#include <vector>

namespace vesk_fx {

// Events kept per update beyond the free slots: room for spawns that die within their own step.
inline constexpr std::uint64_t kSpawnEventsBeyondFreeSlots = std::uint64_t{1} << 16;
// Steps of the emission per update beyond the kept events: cycles and bursts visited, and
// candidate spawns that turn out to lie outside the step.
inline constexpr std::uint64_t kEmissionStepsBeyondKeptEvents = std::uint64_t{1} << 16;
// Keys of left-out events counted one by one per update.
inline constexpr std::uint64_t kLeftOutKeysPerUpdate = std::uint64_t{1} << 17;

// A particle spawned within the step being taken.
struct SpawnEvent {
  float time;      // emitter clock
  float fraction;  // place in the cycle, 0..1
  std::uint32_t key;
};

class SpawnEventList {
 public:
  // Keeps up to free_slots + kSpawnEventsBeyondFreeSlots events, none when no slot is free.
  explicit SpawnEventList(std::uint64_t free_slots);

  // Takes one step of the emission; false, and the emission stopped, once they are spent.
  bool take_step();
  // Whether an event at `time` offered now would be kept.
  bool would_keep(float time) const;
  // An event of this update, offered in generation order (each after take_step).
  void offer(const SpawnEvent& event);
  // The key of an event that would not be kept; false once the budget for them is spent.
  bool leave_out(std::uint32_t key);
  // Events never generated that could not take a slot (later than every kept one, or dying at
  // birth): the ones whose keys move the next key to n mod 2^32 for each n in [first, end).
  void leave_out_sequence(std::uint64_t first, std::uint64_t end);
  // How many more events would be kept.
  std::uint64_t room() const;

  // The kept events in time order (ties in offer order). The caller folds their keys into the
  // next key as it walks them; next_key_after_left_out then adds the rest.
  std::vector<SpawnEvent> take_sorted();
  std::uint32_t next_key_after_left_out(std::uint32_t next_key) const;

 private:
  struct Entry {
    std::int32_t order;  // the time's place in the IEEE-754 total order
    std::uint64_t sequence;
    SpawnEvent event;
  };
  static bool earlier(const Entry& a, const Entry& b);
  void count_key(std::uint32_t key);
  bool full() const { return kept_.size() >= capacity_; }

  std::vector<Entry> kept_;  // a max-heap on (order, sequence) once full
  std::uint64_t capacity_;
  std::uint64_t steps_left_;
  std::uint64_t left_out_keys_left_ = kLeftOutKeysPerUpdate;
  std::uint64_t offered_ = 0;
  std::uint32_t left_out_next_key_ = 0;
  bool keys_unknown_ = false;
};

}  // namespace vesk_fx
