#pragma once
// A bounded lock-free ring with exactly one producer and one consumer, for real-time audio: the
// capture callback's sample and event rings, the playback engine's command, return and stream
// rings. Nothing here allocates after construction, takes a lock or waits.
//
// Positions count the elements ever written and read, so that a full ring (positions C apart) and
// an empty one (equal) differ without a spare slot; they wrap only at 2^64, where the unsigned
// differences stay right. The storage holds the power of two of slots at or above C (so up to
// twice C for a capacity that is not one), and a position's slot is the position masked: a push or
// a pop keeps no wrap of its own to compare against, and when the two processors share lines
// cheaply the instructions are what they cost. Each end keeps its own position and a cached copy
// of the other end's, and reloads the other's only when the cache shows too little room or data;
// the two published positions sit in separate 128-byte blocks so the ends rarely share a cache
// line. The slots' lines are shared all the same, which is why the consumer takes small elements a
// line at a time (see RingConsumer) and the producer asks for a line to write before it gets there
// (see push).
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "framework/base/fatal.h"

namespace vesk_audio {

namespace detail {

inline constexpr std::uint64_t kLineBytes = 64;

// The slots start on a line boundary (or the element's own, when that is wider), so that for
// elements that divide a line the slots of one line are those whose positions differ only in the
// bits below the elements per line: the ends tell a line's start, and the consumer where a copy
// goes, from the position alone.
template <class T>
inline constexpr std::size_t kSlotAlign = std::max<std::size_t>(kLineBytes, alignof(T));

template <class T>
struct SlotsRelease {
  std::uint64_t count = 0;
  void operator()(T* slots) const {
    std::destroy_n(slots, count);
    ::operator delete(slots, std::align_val_t{kSlotAlign<T>});
  }
};

template <class T>
using Slots = std::unique_ptr<T[], SlotsRelease<T>>;

template <class T>
Slots<T> make_slots(std::uint64_t count) {
  // Refused as new T[count] refuses it: the bytes worked out by wrapping round would be a small
  // allocation that the slots are then constructed far past.
  if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
  struct BytesRelease {
    void operator()(void* bytes) const { ::operator delete(bytes, std::align_val_t{kSlotAlign<T>}); }
  };
  std::unique_ptr<void, BytesRelease> bytes(::operator new(count * sizeof(T), std::align_val_t{kSlotAlign<T>}));
  std::uninitialized_value_construct_n(static_cast<T*>(bytes.get()), count);
  return Slots<T>(static_cast<T*>(bytes.release()), SlotsRelease<T>{count});
}

template <class T>
struct RingStorage {
  explicit RingStorage(std::uint64_t cap)
      : capacity(cap), mask(std::bit_ceil(cap) - 1), slots(make_slots<T>(mask + 1)) {}

  const std::uint64_t capacity;  // the most elements the ring holds
  const std::uint64_t mask;      // slots in the storage, less one
  const Slots<T> slots;
  alignas(128) std::atomic<std::uint64_t> write_pos{0};
  alignas(128) std::atomic<std::uint64_t> read_pos{0};
  alignas(128) std::atomic<bool> one_end_released{false};

  std::uint64_t slot(std::uint64_t pos) const { return pos & mask; }
  // Slots from that of `pos` to the end of the storage.
  std::uint64_t to_end(std::uint64_t pos) const { return mask + 1 - slot(pos); }

  // Asks the cache for a few lines of the `available` written slots that follow `pos`, those after
  // the line `pos` is on. A consumer that has just learnt of them reads them one after another,
  // and each line is in the producer's cache: fetched as it is reached, every line would be a wait
  // of its own, where fetched together the waits overlap. Only lines whose every slot is written
  // are asked for, so none is one the producer is still writing into (which would pull it away
  // from the producer mid-line). A hint only: nothing is read or changed.
  void prefetch_written(std::uint64_t pos, std::uint64_t available) const {
    constexpr std::uint64_t kMostLines = 4;
    constexpr std::uint64_t kPerLine = sizeof(T) >= kLineBytes ? 1 : kLineBytes / sizeof(T);
    if (available < 2 * kPerLine) return;
    const std::uint64_t lines = std::min(available / kPerLine - 1, kMostLines);
    const std::uint64_t first = slot(pos);
    for (std::uint64_t k = 1; k <= lines; ++k) __builtin_prefetch(slots.get() + ((first + k * kPerLine) & mask), 0, 3);
  }
};

// Asks for the line at `at` to be held for writing; a hint only.
inline void prefetch_for_write(const void* at) {
#if defined(__x86_64__)
  asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(at)));
#else
  __builtin_prefetch(at, 1, 3);
#endif
}

// Called where an end finds the ring full or empty and hands its caller nothing. A caller that
// tries again at once keeps reloading the other end's position, pulling that line away from the
// end that writes it on every try, and on a processor shared with the other end takes its issue
// slots; a pause spaces the tries out. A hint only: it does not wait for anything.
inline void ease_retry() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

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
//
// push and pop skip the check that the end still has its storage: an end without one (made empty,
// or moved from) keeps its cached positions equal, so that both take their slower path, which
// checks, and a busy ring does not pay for the check on every element.
template <class T>
class alignas(128) RingProducer {
 public:
  struct Regions {
    std::span<T> first;   // from the slot of the write position towards the end of the storage
    std::span<T> second;  // from slot 0, the rest
  };

  RingProducer() = default;
  RingProducer(RingProducer&& other) noexcept
      : hold_(std::move(other.hold_)),
        write_(std::exchange(other.write_, 0)),
        full_at_(std::exchange(other.full_at_, 0)) {}
  RingProducer& operator=(RingProducer&& other) noexcept {
    if (this != &other) {
      hold_ = std::move(other.hold_);
      write_ = std::exchange(other.write_, 0);
      full_at_ = std::exchange(other.full_at_, 0);
    }
    return *this;
  }

  std::uint64_t capacity() const { return ring().capacity; }

  // Writes one element, or hands it back when the ring is still full after one reload.
  //
  // g++ 12, inlining a push of a std::variant (the engine's returned items) into its caller, warns
  // falsely that the variant's moves below may read a member before it is set, as it does inside
  // std::variant's moves under ThreadSanitizer (see CMakeLists.txt); kept off for push alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
  std::expected<void, T> push(T value) {
    // Read once, before the element is stored: a store of an element the type of a position may,
    // for all the compiler knows, change it, and reloading it would lengthen every push.
    const std::uint64_t write = write_;
    // Taken once, before the reload: the reload's acquire keeps any later read of the member from
    // moving above it, and a ring held full by a slower consumer reloads on nearly every push.
    detail::RingStorage<T>* const held = hold_.get();
    if (write == full_at_ && !room_after_reload(held, write)) return std::unexpected(std::move(value));
    auto& r = *held;
    T* const slots = r.slots.get();
    T* const slot = slots + r.slot(write);
    *slot = std::move(value);
    // Each line of slots was last read by the consumer, which may still hold a copy, and the first
    // store into the line waits until that copy is taken away. When the consumer reads close behind
    // the producer that wait comes once per line and slows both ends, so on starting a line the
    // producer asks for the one two lines on, far enough for the request to be answered before it
    // gets there, and only when all of that line is known free: a line the consumer may still be
    // reading is left with it.
    if (starts_line(slot, write) && full_at_ - write >= kAheadSlots + kPerLine) {
      detail::prefetch_for_write(slots + r.slot(write + kAheadSlots));
    }
    write_ = write + 1;
    r.write_pos.store(write + 1, std::memory_order_release);
    return {};
  }
#pragma GCC diagnostic pop

  // n writable slots as two regions, or the number that are free (after one reload).
  std::expected<Regions, std::uint64_t> write_chunk(std::uint64_t n) {
    auto& r = ring();
    std::uint64_t free = full_at_ - write_;
    if (free < n) {
      full_at_ = r.read_pos.load(std::memory_order_acquire) + r.capacity;
      free = full_at_ - write_;
      if (free < n) return std::unexpected(free);
    }
    const std::uint64_t start = r.slot(write_);
    const std::uint64_t first = std::min(n, r.to_end(write_));
    return Regions{std::span<T>(r.slots.get() + start, first), std::span<T>(r.slots.get(), n - first)};
  }

  // Publishes n written slots to the consumer.
  void commit(std::uint64_t n) {
    auto& r = ring();
    write_ += n;
    r.write_pos.store(write_, std::memory_order_release);
  }

  // Free slots, with the consumer's position freshly loaded.
  std::uint64_t free_slots() {
    auto& r = ring();
    full_at_ = r.read_pos.load(std::memory_order_acquire) + r.capacity;
    return full_at_ - write_;
  }

 private:
  template <class U>
  friend SpscRing<U> make_spsc_ring(std::uint64_t);
  explicit RingProducer(detail::RingHold<T> hold) : hold_(std::move(hold)), full_at_(hold_.get()->capacity) {}
  detail::RingStorage<T>& ring() const {
    if (!hold_) moved_from();
    return *hold_.get();
  }
  [[noreturn]] static void moved_from() { vesk::fatal("vesk_audio::SpscRing: producer used after it was moved from"); }

  // Whether the ring, full by the cached position, has room by the consumer's current one. The
  // cache is kept only when it shows room: a ring still full gives back the very value cached, and
  // storing it again on every refused try (a caller retrying in a loop) was measured to slow both
  // ends of a busy ring.
  bool room_after_reload(const detail::RingStorage<T>* held, std::uint64_t write) {
    if (!held) moved_from();
    const auto& r = *held;
    const std::uint64_t full_at = r.read_pos.load(std::memory_order_acquire) + r.capacity;
    if (write == full_at) {
      detail::ease_retry();
      return false;
    }
    full_at_ = full_at;
    return true;
  }

  static constexpr std::uint64_t kPerLine = sizeof(T) >= detail::kLineBytes ? 1 : detail::kLineBytes / sizeof(T);
  static constexpr std::uint64_t kAheadSlots = 2 * kPerLine;

  // Whether the slot of `pos` is the first to start on its line: by the position alone when the
  // elements divide a line (see detail::kSlotAlign), by its address otherwise.
  static bool starts_line(const T* slot, std::uint64_t pos) {
    if constexpr (detail::kLineBytes % sizeof(T) == 0) {
      return pos % kPerLine == 0;
    } else {
      return reinterpret_cast<std::uintptr_t>(slot) % detail::kLineBytes < sizeof(T);
    }
  }

  detail::RingHold<T> hold_;
  std::uint64_t write_ = 0;
  // The write position at which the ring is full by the consumer's position last loaded (that
  // position plus C): the free slots are the distance up to it, and a push checks it in one
  // comparison.
  std::uint64_t full_at_ = 0;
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
  RingConsumer(RingConsumer&& other) noexcept
      : hold_(std::move(other.hold_)),
        read_(std::exchange(other.read_, 0)),
        cached_write_(std::exchange(other.cached_write_, 0)),
        ahead_(std::exchange(other.ahead_, {})) {}
  RingConsumer& operator=(RingConsumer&& other) noexcept {
    if (this != &other) {
      hold_ = std::move(other.hold_);
      read_ = std::exchange(other.read_, 0);
      cached_write_ = std::exchange(other.cached_write_, 0);
      ahead_ = std::exchange(other.ahead_, {});
    }
    return *this;
  }

  std::uint64_t capacity() const { return ring().capacity; }

  // Takes one element, or nothing when the ring is still empty after one reload.
  std::optional<T> pop() {
    if constexpr (kCopiesAhead) {
      if (read_ != ahead_.end) return pop_copy();
    }
    auto& r = ring();
    if (cached_write_ == read_) {
      // As in push: an empty ring gives back the value cached already (read_), which is not
      // stored again.
      const std::uint64_t write = r.write_pos.load(std::memory_order_acquire);
      if (write == read_) {
        detail::ease_retry();
        return std::nullopt;
      }
      cached_write_ = write;
      r.prefetch_written(read_, write - read_);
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
    std::uint64_t available = cached_write_ - read_;
    if (available < n) {
      cached_write_ = r.write_pos.load(std::memory_order_acquire);
      available = cached_write_ - read_;
      if (available < n) return std::unexpected(available);
    }
    const std::uint64_t start = r.slot(read_);
    const std::uint64_t first = std::min(n, r.to_end(read_));
    return Regions{std::span<const T>(r.slots.get() + start, first), std::span<const T>(r.slots.get(), n - first)};
  }

  // Gives n read slots back to the producer.
  void release(std::uint64_t n) {
    auto& r = ring();
    const std::uint64_t read = read_ + n;
    if constexpr (kCopiesAhead) {
      if (n >= ahead_.end - read_) ahead_.end = read;
    }
    read_ = read;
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

  // Small plain elements are taken a cache line at a time (or two, see kCopied): the consumer copies
  // the written ones of the line the next element is on, and pops hand those out. Read one at a
  // time from the storage, each would come from a line the producer may be writing into meanwhile
  // (the freed slots just behind when the ring is full, the next slots when the consumer trails
  // close behind), and the line would cross between the two processors once per element instead
  // of about once per line. A copy stays good until its slot is released, as the producer writes
  // only free slots.
  //
  // Copyable as well: the copies are taken from slots not yet released, which a plain element that
  // is move-only does not allow. And dividing a line, so that a line's slots are told by position.
  static constexpr bool kCopiesAhead = std::is_trivially_copyable_v<T> && std::is_trivially_copy_constructible_v<T> &&
                                       std::is_trivially_copy_assignable_v<T> && sizeof(T) <= detail::kLineBytes / 4 &&
                                       detail::kLineBytes % sizeof(T) == 0;
  static constexpr std::uint64_t kPerLine = kCopiesAhead ? detail::kLineBytes / sizeof(T) : 0;
  // Two lines are copied at once when the consumer is well behind (kDeep written elements ahead of
  // it): the ring is then busy at both ends and the refills are a good part of the consumer's
  // work. Trailing close behind the producer, it waits for the lines to come from the producer's
  // cache, and two together only delay the first pop of the pair.
  static constexpr std::uint64_t kCopied = 2 * kPerLine;
  static constexpr std::uint64_t kDeep = 8 * kPerLine;

  // The copy of the element at position p is items[p % kCopied], where it sits in its pair of
  // lines: a pop from the copies finds it from its own position, and stores nothing but that
  // position and the one it publishes.
  struct Copies {
    std::uint64_t end = 0;  // the position after the last copy; read_ when there is none
    T items[kCopied]{};
  };
  struct NoCopies {};

  // Copies the written elements from read_ to the end of its line, or of the storage.
  void copy_ahead(const detail::RingStorage<T>& r) {
    const std::uint64_t read = read_;
    const std::uint64_t available = cached_write_ - read;
    const T* from = r.slots.get() + r.slot(read);
    T* to = ahead_.items + read % kCopied;
    // Whole lines, the usual case, are told apart first, with what the ring's position and its
    // cache show, and copied at a fixed size, which the compiler can see does not overlap (as
    // std::copy_n it stayed a call to memmove). They never run past the end of the storage: the
    // elements written ahead are at most the storage's slots, a power of two, so that storage
    // holds whole lines (and pairs) too.
    if (read % kPerLine == 0) {
      if (read % kCopied == 0 && available >= kDeep) {
        std::memcpy(to, from, kCopied * sizeof(T));
        ahead_.end = read + kCopied;
        return;
      }
      if (available >= kPerLine) {
        std::memcpy(to, from, kPerLine * sizeof(T));
        ahead_.end = read + kPerLine;
        return;
      }
    }
    // The rest, to the end of the line, is bounded by the line rather than by n, as a copy by count
    // alone becomes a call to memmove that costs more than the few elements it moves.
    const std::uint64_t n = std::min({kPerLine - read % kPerLine, available, r.to_end(read)});
    for (std::uint64_t i = 0; i < kPerLine; ++i) {
      if (i == n) break;
      to[i] = from[i];
    }
    ahead_.end = read + n;
  }

  std::optional<T> pop_copy() {
    auto& r = *hold_.get();
    const std::uint64_t read = read_;
    std::optional<T> value(ahead_.items[read % kCopied]);
    read_ = read + 1;
    r.read_pos.store(read + 1, std::memory_order_release);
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
  // No memory holds this many slots, and past 2^63 the storage's power of two would not fit in a
  // position: refused before either is tried.
  if (capacity > (std::uint64_t{1} << 62)) vesk::fatal("vesk_audio::SpscRing: capacity too large");
  auto storage = std::make_unique<detail::RingStorage<T>>(capacity);
  detail::RingHold<T> producer_hold(storage.get());
  detail::RingHold<T> consumer_hold(storage.release());
  return SpscRing<T>{RingProducer<T>(std::move(producer_hold)), RingConsumer<T>(std::move(consumer_hold))};
}

}  // namespace vesk_audio
