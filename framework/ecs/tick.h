#pragma once
// Change ticks and the one rule by which two of them are compared. A tick is only meaningful
// relative to the world's current tick: its age is `now - t` with 32-bit wrapping, so the counter
// may wrap freely as long as no stored tick grows older than MAX_TICK_AGE (check_ticks keeps it so).
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <vector>

#include "framework/base/standard_failures.h"

namespace vesk_ecs {

using Tick = std::uint32_t;

// u32::MAX - (2 x 518400000 - 1): the world clamps stored ticks every 518400000 ticks, so an age up
// to this value can still be told apart from a wrapped one.
inline constexpr Tick MAX_TICK_AGE = 3258167296u;
// Rows per chunk of the per-chunk change summaries.
inline constexpr std::uint32_t CHUNK_ROWS = 256;

constexpr Tick tick_age(Tick tick, Tick now) { return now - tick; }

// The newer-of rule, the one way two ticks are merged: the newer of a stored tick and a candidate. Only the stored tick's age is capped, so a candidate
// older than MAX_TICK_AGE never replaces anything; on equal ages the stored tick stays.
constexpr Tick newer_tick(Tick candidate, Tick stored, Tick now) {
  const Tick stored_age = tick_age(stored, now) < MAX_TICK_AGE ? tick_age(stored, now) : MAX_TICK_AGE;
  return tick_age(candidate, now) < stored_age ? candidate : stored;
}

// A tick pulled forward to exactly MAX_TICK_AGE when it is older.
constexpr Tick clamped_tick(Tick tick, Tick now) {
  return tick_age(tick, now) > MAX_TICK_AGE ? now - MAX_TICK_AGE : tick;
}

// A chunk's deferred change mark: while `pending` is 1, every row of the chunk counts as changed at
// `tick` unless its own changed tick is newer.
struct ChunkState {
  Tick tick = 0;
  std::uint8_t pending = 0;
  friend bool operator==(const ChunkState&, const ChunkState&) = default;
};

// A row's two ticks side by side: a row move carries both with one load and one store.
struct alignas(8) TickPair {
  Tick added = 0;
  Tick changed = 0;
  friend bool operator==(const TickPair&, const TickPair&) = default;
};

// One of the two ticks of every row, read through the rows: indexed and iterated as an array of
// ticks would be. `Pair` is `const TickPair` for a read view, `TickPair` for a write view.
template <class Pair, Tick TickPair::*Member>
class TickRowsView {
 public:
  using value_type = Tick;
  using reference = std::conditional_t<std::is_const_v<Pair>, const Tick&, Tick&>;

  class iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Tick;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<std::is_const_v<Pair>, const Tick&, Tick&>;
    using pointer = std::remove_reference_t<reference>*;

    iterator() = default;
    explicit iterator(Pair* row) : row_(row) {}
    reference operator*() const { return (*row_).*Member; }
    pointer operator->() const { return &((*row_).*Member); }
    reference operator[](difference_type n) const { return row_[n].*Member; }
    iterator& operator++() { ++row_; return *this; }
    iterator operator++(int) { iterator before = *this; ++row_; return before; }
    iterator& operator--() { --row_; return *this; }
    iterator operator--(int) { iterator before = *this; --row_; return before; }
    iterator& operator+=(difference_type n) { row_ += n; return *this; }
    iterator& operator-=(difference_type n) { row_ -= n; return *this; }
    friend iterator operator+(iterator it, difference_type n) { return it += n; }
    friend iterator operator+(difference_type n, iterator it) { return it += n; }
    friend iterator operator-(iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(iterator a, iterator b) { return a.row_ - b.row_; }
    friend bool operator==(iterator a, iterator b) { return a.row_ == b.row_; }
    friend auto operator<=>(iterator a, iterator b) { return a.row_ <=> b.row_; }

   private:
    Pair* row_ = nullptr;
  };

  TickRowsView() = default;
  TickRowsView(Pair* rows, std::size_t size) : rows_(rows), size_(size) {}
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  reference operator[](std::size_t row) const { return rows_[row].*Member; }
  iterator begin() const { return iterator(rows_); }
  iterator end() const { return iterator(rows_ + size_); }

 private:
  Pair* rows_ = nullptr;
  std::size_t size_ = 0;
};

using AddedTicks = TickRowsView<const TickPair, &TickPair::added>;
using ChangedTicks = TickRowsView<const TickPair, &TickPair::changed>;
using ChangedTicksMut = TickRowsView<TickPair, &TickPair::changed>;

}  // namespace vesk_ecs
