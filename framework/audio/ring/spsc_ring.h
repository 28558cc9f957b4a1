#pragma once
// A bounded lock-free ring with exactly one producer and one consumer, for real-time audio: the
// capture callback's sample and event rings, the playback engine's command, return and stream
// rings. Nothing here allocates after construction, takes a lock or waits.
//
// Positions run from 0 to 2C-1 so that a full ring and an empty one differ without a spare
// slot. Each end keeps its own position and a cached copy of the other end's, and reloads the
// other's only when the cache shows too little room or data; the two published positions sit in
// separate 128-byte blocks so the ends rarely share a cache line. The slots' lines are shared
// all the same, which is why the consumer takes small elements a line at a time (see
// RingConsumer).
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "framework/base/fatal.h"

namespace vesk_audio {

namespace detail {

template <class T>
struct RingStorage {
  explicit RingStorage(std::uint64_t cap) : capacity(cap), slots(std::make_unique<T[]>(cap)) {}

  const std::uint64_t capacity;
  const std::unique_ptr<T[]> slots;
  alignas(128) std::atomic<std::uint64_t> write_pos{0};
  alignas(128) std::atomic<std::uint64_t> read_pos{0};
  alignas(128) std::atomic<bool> one_end_released{false};

  std::uint64_t slot(std::uint64_t pos) const { return pos < capacity ? pos : pos - capacity; }
  std::uint64_t advance(std::uint64_t pos, std::uint64_t n) const {
    const std::uint64_t next = pos + n;
    return next >= 2 * capacity ? next - 2 * capacity : next;
  }
  std::uint64_t filled(std::uint64_t write, std::uint64_t read) const {
    return write >= read ? write - read : write + 2 * capacity - read;
  }

  // Asks the cache for a few lines of the `available` written slots that follow `pos`, those after
  // the line `pos` is on. A consumer that has just learnt of them reads them one after another,
  // and each line is in the producer's cache: fetched as it is reached, every line would be a wait
  // of its own, where fetched together the waits overlap. Only lines whose every slot is written
  // are asked for, so none is one the producer is still writing into (which would pull it away
  // from the producer mid-line). A hint only: nothing is read or changed.
  void prefetch_written(std::uint64_t pos, std::uint64_t available) const {
    constexpr std::uint64_t kLineBytes = 64;
    constexpr std::uint64_t kMostLines = 4;
    constexpr std::uint64_t kPerLine = sizeof(T) >= kLineBytes ? 1 : kLineBytes / sizeof(T);
    if (available < 2 * kPerLine) return;
    const std::uint64_t lines = std::min(available / kPerLine - 1, kMostLines);
    const std::uint64_t first = slot(pos);
    for (std::uint64_t k = 1; k <= lines; ++k) {
      std::uint64_t at = first + k * kPerLine;
      if (at >= capacity) at -= capacity;
      __builtin_prefetch(slots.get() + at, 0, 3);
    }
  }
};

// One end's hold on the shared storage. The ends may be dropped on different threads in either
// order; whichever finds the other already gone frees the storage, so neither needs a count.
template <class T>
class RingHold {
 public:
  RingHold() = default;
  explicit RingHold(RingStorage<T>* storage) : storage_(storage) {}
  RingHold(RingHold&& other) noexcept : storage_(std::exchange(other.storage_, nullptr)) {}
  RingHold& operator=(RingHold&& other) noexcept {
    if (this != &other) {
      let_go();
      storage_ = std::exchange(other.storage_, nullptr);
    }
    return *this;
  }
  RingHold(const RingHold&) = delete;
  RingHold& operator=(const RingHold&) = delete;
  ~RingHold() { let_go(); }

  RingStorage<T>* get() const { return storage_; }
  explicit operator bool() const { return storage_ != nullptr; }

 private:
  void let_go() {
    if (storage_ && storage_->one_end_released.exchange(true, std::memory_order_acq_rel)) {
      std::unique_ptr<RingStorage<T>> last(storage_);
    }
    storage_ = nullptr;
  }
  RingStorage<T>* storage_ = nullptr;
};

}  // namespace detail

template <class T>
class RingConsumer;
template <class T>
class RingProducer;
template <class T>
struct SpscRing;
template <class T>
SpscRing<T> make_spsc_ring(std::uint64_t capacity);

// Each end sits in a 128-byte block of its own too: its position and cached copy are written on
// every operation, and two ends placed side by side (as in SpscRing) would otherwise share a line,
// or a pair of lines that the processor fetches together, across threads.
template <class T>
class alignas(128) RingProducer {
 public:
  struct Regions {
    std::span<T> first;   // from the slot of the write position towards the end of the storage
    std::span<T> second;  // from slot 0, the rest
  };

  RingProducer() = default;

  std::uint64_t capacity() const { return ring().capacity; }

  // Writes one element, or hands it back when the ring is still full after one reload.
  std::expected<void, T> push(T value) {
    auto& r = ring();
    if (r.filled(write_, cached_read_) == r.capacity) {
      // Kept only when it shows room: a ring still full gives back the very value cached, and
      // storing it again on every refused try (a caller retrying in a loop) was measured to slow
      // both ends of a busy ring.
      const std::uint64_t read = r.read_pos.load(std::memory_order_acquire);
      if (r.filled(write_, read) == r.capacity) return std::unexpected(std::move(value));
      cached_read_ = read;
    }
    r.slots[r.slot(write_)] = std::move(value);
    commit(1);
    return {};
  }

  // n writable slots as two regions, or the number that are free (after one reload).
  std::expected<Regions, std::uint64_t> write_chunk(std::uint64_t n) {
    auto& r = ring();
    std::uint64_t free = r.capacity - r.filled(write_, cached_read_);
    if (free < n) {
      cached_read_ = r.read_pos.load(std::memory_order_acquire);
      free = r.capacity - r.filled(write_, cached_read_);
      if (free < n) return std::unexpected(free);
    }
    const std::uint64_t start = r.slot(write_);
    const std::uint64_t first = std::min(n, r.capacity - start);
    return Regions{std::span<T>(r.slots.get() + start, first), std::span<T>(r.slots.get(), n - first)};
  }

  // Publishes n written slots to the consumer.
  void commit(std::uint64_t n) {
    auto& r = ring();
    write_ = r.advance(write_, n);
    r.write_pos.store(write_, std::memory_order_release);
  }

  // Free slots, with the consumer's position freshly loaded.
  std::uint64_t free_slots() {
    auto& r = ring();
    cached_read_ = r.read_pos.load(std::memory_order_acquire);
    return r.capacity - r.filled(write_, cached_read_);
  }

 private:
  template <class U>
  friend SpscRing<U> make_spsc_ring(std::uint64_t);
  explicit RingProducer(detail::RingHold<T> hold) : hold_(std::move(hold)) {}
  detail::RingStorage<T>& ring() const {
    if (!hold_) vesk::fatal("vesk_audio::SpscRing: producer used after it was moved from");
    return *hold_.get();
  }

  detail::RingHold<T> hold_;
  std::uint64_t write_ = 0;
  std::uint64_t cached_read_ = 0;
};

template <class T>
class alignas(128) RingConsumer {
 public:
  struct Regions {
    std::span<const T> first;
    std::span<const T> second;
    std::uint64_t size() const { return first.size() + second.size(); }
  };

  RingConsumer() = default;

  std::uint64_t capacity() const { return ring().capacity; }

  // Takes one element, or nothing when the ring is still empty after one reload.
  std::optional<T> pop() {
    if constexpr (kCopiesAhead) {
      if (ahead_.count != 0) return pop_copy();
    }
    auto& r = ring();
    if (r.filled(cached_write_, read_) == 0) {
      // As in push: an empty ring gives back the value cached already (read_), which is not
      // stored again.
      const std::uint64_t write = r.write_pos.load(std::memory_order_acquire);
      if (write == read_) return std::nullopt;
      cached_write_ = write;
      r.prefetch_written(read_, r.filled(write, read_));
    }
    if constexpr (kCopiesAhead) {
      copy_ahead(r);
      return pop_copy();
    } else {
      std::optional<T> value(std::move(r.slots[r.slot(read_)]));
      release(1);
      return value;
    }
  }

  // The next n elements as two regions, or the number available (after one reload).
  std::expected<Regions, std::uint64_t> read_chunk(std::uint64_t n) {
    auto& r = ring();
    std::uint64_t available = r.filled(cached_write_, read_);
    if (available < n) {
      cached_write_ = r.write_pos.load(std::memory_order_acquire);
      available = r.filled(cached_write_, read_);
      if (available < n) return std::unexpected(available);
    }
    const std::uint64_t start = r.slot(read_);
    const std::uint64_t first = std::min(n, r.capacity - start);
    return Regions{std::span<const T>(r.slots.get() + start, first), std::span<const T>(r.slots.get(), n - first)};
  }

  // Gives n read slots back to the producer.
  void release(std::uint64_t n) {
    auto& r = ring();
    if constexpr (kCopiesAhead) {
      const std::uint64_t dropped = std::min(n, ahead_.count);
      ahead_.next += static_cast<std::uint32_t>(dropped);
      ahead_.count -= dropped;
    }
    read_ = r.advance(read_, n);
    r.read_pos.store(read_, std::memory_order_release);
  }

 private:
  template <class U>
  friend SpscRing<U> make_spsc_ring(std::uint64_t);
  explicit RingConsumer(detail::RingHold<T> hold) : hold_(std::move(hold)) {}
  detail::RingStorage<T>& ring() const {
    if (!hold_) vesk::fatal("vesk_audio::SpscRing: consumer used after it was moved from");
    return *hold_.get();
  }

  // Small plain elements are taken a cache line at a time: the consumer copies the written ones of
  // the line the next element is on, and pops hand those out. Read one at a time from the storage,
  // each would come from a line the producer may be writing into meanwhile (the freed slots just
  // behind when the ring is full, the next slots when the consumer trails close behind), and the
  // line would cross between the two processors once per element instead of about once per line.
  // A copy stays good until its slot is released, as the producer writes only free slots.
  static constexpr std::uint64_t kLineBytes = 64;
  // Copyable as well: the copies are taken from slots not yet released, which a plain element that
  // is move-only does not allow.
  static constexpr bool kCopiesAhead = std::is_trivially_copyable_v<T> && std::is_trivially_copy_constructible_v<T> &&
                                       std::is_trivially_copy_assignable_v<T> && sizeof(T) <= kLineBytes / 4;
  static constexpr std::uint64_t kPerLine = kCopiesAhead ? kLineBytes / sizeof(T) : 0;

  // next is narrower than count so that the compiler does not pair their updates into one vector
  // add: each pop waits for the last one's counts, the round trip through a vector register adds
  // to that wait, and it showed when the two processors are close enough for the lines to move
  // cheaply.
  struct Copies {
    std::uint32_t next = 0;   // index in items of the element at read_
    std::uint64_t count = 0;  // copies from there on
    T items[kPerLine]{};
  };
  struct NoCopies {};

  // Copies the written elements from read_ to the end of its line, or of the storage.
  void copy_ahead(const detail::RingStorage<T>& r) {
    const std::uint64_t start = r.slot(read_);
    const T* from = r.slots.get() + start;
    const std::uint64_t to_line_end = (kLineBytes - reinterpret_cast<std::uintptr_t>(from) % kLineBytes) / sizeof(T);
    const std::uint64_t n =
        std::min({std::max<std::uint64_t>(to_line_end, 1), r.filled(cached_write_, read_), r.capacity - start});
    // A whole line, the usual case, is a copy of fixed size, and one the compiler can see does not
    // overlap (as std::copy_n it stayed a call to memmove). The rest is bounded by the line rather
    // than by n, as a copy by count alone becomes a call to memmove that costs more than the few
    // elements it moves.
    if (n == kPerLine) {
      std::memcpy(ahead_.items, from, sizeof ahead_.items);
    } else {
      for (std::uint64_t i = 0; i < kPerLine; ++i) {
        if (i == n) break;
        ahead_.items[i] = from[i];
      }
    }
    ahead_.next = 0;
    ahead_.count = n;
  }

  std::optional<T> pop_copy() {
    std::optional<T> value(ahead_.items[ahead_.next]);
    ++ahead_.next;
    --ahead_.count;
    auto& r = ring();
    read_ = r.advance(read_, 1);
    r.read_pos.store(read_, std::memory_order_release);
    return value;
  }

  detail::RingHold<T> hold_;
  std::uint64_t read_ = 0;
  std::uint64_t cached_write_ = 0;
  [[no_unique_address]] std::conditional_t<kCopiesAhead, Copies, NoCopies> ahead_;
};

// A ring's two ends, handed to the producing and the consuming side; the storage they share
// lives until both are gone.
template <class T>
struct SpscRing {
  RingProducer<T> producer;
  RingConsumer<T> consumer;
};

// A ring of `capacity` slots (at least 1), allocated here once.
template <class T>
SpscRing<T> make_spsc_ring(std::uint64_t capacity) {
  if (capacity == 0) vesk::fatal("vesk_audio::SpscRing: capacity must be at least 1");
  auto storage = std::make_unique<detail::RingStorage<T>>(capacity);
  detail::RingHold<T> producer_hold(storage.get());
  detail::RingHold<T> consumer_hold(storage.release());
  return SpscRing<T>{RingProducer<T>(std::move(producer_hold)), RingConsumer<T>(std::move(consumer_hold))};
}

}  // namespace vesk_audio
