#pragma once
// Storage of one fragment type in one archetype table or sparse set: the values in rows, a change
// tick per row, and per chunk of 256 rows the newest added and changed tick (so change-detecting
// readers can skip whole chunks) and a deferred change mark.
//
// Everything that does not depend on the value type lives once, in ColumnTicks: the row count and
// the one capacity to which the value buffer, the tick pairs and the chunk arrays grow together, the
// chunk flush, the changed-tick read, the tick slices, check_ticks, the pending flag, clear, and all
// of the zero-sized column. Column<T> constructs and moves the values in the buffer. A row's two
// ticks are side by side rather than in two arrays, and so are a chunk's two maxima: a row move
// touches one line of each instead of two, and carries a row's ticks in one move.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/base/standard_failures.h"
#include "framework/base/type_identity.h"
#include "framework/ecs/tick.h"
#include "framework/ecs/unreachable.h"

namespace vesk_ecs {

// vesk::type_identity with its first-use guard tested inline rather than behind a call: every
// structural change of one fragment asks for its type's identity, and for its column type's.
template <class T>
[[gnu::always_inline]] inline const vesk::TypeIdentity& identity_of() {
  static const vesk::TypeIdentity identity = vesk::type_identity<T>();
  return identity;
}

// A row's value as a read reference tagged with the value type's identity; the caller compares the
// tag before casting `address` back.
struct ErasedRef {
  const void* address = nullptr;
  vesk::TypeIdentity type;
};

// The operations the archetype and sparse-set code use without knowing the fragment type.
// Swap removals read the last row; a run of them (a bulk removal, a table emptied by moves) walks
// down from the end, which the caches do not see coming. Asks for the row a few cache lines below
// the last one, ahead of the removals that will reach it.
// Forced inline: as a call of its own the compiler finds it free of effects (a prefetch changes no
// memory) and deletes the calls, which it did wherever a row move was inlined into a loop.
template <class T>
[[gnu::always_inline]] inline void prefetch_below(const T* rows, std::size_t last) {
  constexpr std::size_t kAhead = (256 + sizeof(T) - 1) / sizeof(T);
  // The address in integers, without a test for a short column: below the first row it lies
  // outside the array, which a prefetch may name (it never faults) but pointer arithmetic may not.
  const std::uintptr_t below = reinterpret_cast<std::uintptr_t>(rows) + (last - kAhead) * sizeof(T);
  __builtin_prefetch(reinterpret_cast<const void*>(below));
}

class ErasedColumn {
 public:
  virtual ~ErasedColumn() = default;

  // The identity of the concrete column type (not of the value type): two columns exchange rows
  // exactly when these are equal. A plain field rather than a virtual call: every row move and
  // every typed access compares it.
  vesk::TypeIdentity type_id() const { return column_type_; }
  virtual std::size_t len() const = 0;
  // Removes a row, filling the hole with the last row; the removed value is destroyed.
  virtual void swap_remove(std::size_t row, Tick now) = 0;
  // Removes a row and appends its value with its added and effective changed ticks to `destination`,
  // which must be a column of the same type.
  virtual void move_row(std::size_t row, ErasedColumn& destination, Tick now) = 0;
  virtual ErasedRef get(std::size_t row) const = 0;
  virtual AddedTicks added_ticks() const = 0;
  // The rows' own changed ticks, without pending chunk marks.
  virtual ChangedTicks changed_ticks() const = 0;
  virtual std::span<const ChunkState> chunk_states() const = 0;
  virtual AddedTicks chunk_added_max() const = 0;
  virtual ChangedTicks chunk_changed_max() const = 0;
  // Pulls every tick older than MAX_TICK_AGE forward to exactly that age.
  virtual void check_ticks(Tick now) = 0;
  virtual void mark_pending() = 0;
  // When the pending flag is set: clears it and flushes every chunk.
  virtual void flush_pending(Tick now) = 0;
  // Destroys every value and empties the tick arrays; the pending flag stays as it was.
  virtual void clear() = 0;

 protected:
  explicit ErasedColumn(vesk::TypeIdentity column_type) : column_type_(column_type) {}

 private:
  vesk::TypeIdentity column_type_;
};

// Uninitialised storage for a column's values: the column constructs and destroys the values in
// it, the buffer only owns the bytes, aligned for the value type.
class ValueBuffer {
 public:
  ValueBuffer() = default;
  ValueBuffer(std::size_t bytes, std::size_t alignment)
      : bytes_(bytes == 0 ? nullptr : static_cast<std::byte*>(::operator new(bytes, std::align_val_t{alignment}))),
        alignment_(alignment) {}
  ValueBuffer(ValueBuffer&& other) noexcept
      : bytes_(std::exchange(other.bytes_, nullptr)), alignment_(other.alignment_) {}
  ValueBuffer& operator=(ValueBuffer&& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(alignment_, other.alignment_);
    return *this;
  }
  ValueBuffer(const ValueBuffer&) = delete;
  ValueBuffer& operator=(const ValueBuffer&) = delete;
  ~ValueBuffer() {
    if (bytes_ != nullptr) ::operator delete(bytes_, std::align_val_t{alignment_});
  }
  std::byte* get() const { return bytes_; }

 private:
  std::byte* bytes_ = nullptr;
  std::size_t alignment_ = 1;
};

// What every column holds whatever its value type: the row count and capacity,
// the value buffer, the tick pairs and the chunk arrays, all grown together to one capacity, so a
// row appended after room was made needs no check of its own. The chunk arrays hold an entry for
// every chunk the capacity can open; how many chunks are in use follows from the row count, so
// neither opening nor emptying a chunk resizes anything.
//
// The values of a trivially copyable type are copied here, by their size, when the buffers grow or
// the column is copied; any other type's are moved by its typed column.
class ColumnTicks : public ErasedColumn {
 public:
  ColumnTicks(vesk::TypeIdentity column_type, std::size_t value_size, std::size_t value_alignment, bool relocatable)
      : ErasedColumn(column_type),
        value_size_(value_size),
        value_alignment_(value_alignment),
        relocatable_(relocatable) {}
  // The ticks and chunk arrays; a typed column copies its values.
  ColumnTicks(const ColumnTicks& other);
  ColumnTicks& operator=(const ColumnTicks&) = delete;

  std::size_t len() const final { return rows_; }
  AddedTicks added_ticks() const final { return {ticks_.get(), rows_}; }
  ChangedTicks changed_ticks() const final { return {ticks_.get(), rows_}; }
  std::span<const ChunkState> chunk_states() const final { return {chunk_states_.get(), chunks()}; }
  AddedTicks chunk_added_max() const final { return {chunk_max_.get(), chunks()}; }
  ChangedTicks chunk_changed_max() const final { return {chunk_max_.get(), chunks()}; }
  void check_ticks(Tick now) final;
  void move_row(std::size_t row, ErasedColumn& destination, Tick now) final {
    // Every column is a ColumnTicks; a destination of another column type stops in check_move.
    auto& to = static_cast<ColumnTicks&>(destination);
    check_move(row, to);
    to.make_room_for_row();
    carry_row(row, to, now);
  }
  // The row move of move_row, inline, for a destination the caller has made room in: a table's row
  // move runs it for every column it carries.
  [[gnu::always_inline]] void move_row_to(std::size_t row, ColumnTicks& destination, Tick now) {
    check_move(row, destination);
    carry_row(row, destination, now);
  }
  // move_row_to for a destination known to be a column of this type (a planned move pairs the
  // columns of one fragment): the row is still checked, the types are not compared again.
  [[gnu::always_inline]] void move_planned_row(std::size_t row, ColumnTicks& destination, Tick now) {
    vesk::check_index(row, rows_);
    carry_row(row, destination, now);
  }
  // Room for one more row: afterwards appending a row's value and ticks cannot fail. A move that
  // makes room in every destination column before it starts therefore either fails before
  // anything changed or completes. Only a full column takes the call.
  [[gnu::always_inline]] void make_room_for_row() {
    if (rows_ == capacity_) [[unlikely]] reserve_rows(std::max<std::size_t>(8, capacity_ * 2));
  }
  // Room for at least `rows` rows. Every buffer is allocated before any is replaced, so a failure
  // leaves the column as it was.
  void reserve_rows(std::size_t rows);
  void mark_pending() final { pending_ = 1; }
  void flush_pending(Tick now) final;
  void clear() final;

  std::uint8_t pending() const { return pending_; }
  // Whether the values move and drop as bytes or there are none: a row move or removal of this
  // column cannot throw.
  bool moves_rows_as_bytes() const { return relocatable_ || value_size_ == 0; }
  // The flush of one chunk: writes a pending chunk's tick into the chunk's rows where it is newer,
  // then clears the mark (the chunk keeps its tick).
  void flush_chunk_ticks(std::size_t chunk, Tick now) {
    vesk::check_index(chunk, chunks());
    if (chunk_states_[chunk].pending == 1) apply_chunk_mark(chunk, now);
  }
  // Marks a row changed at `tick` the way an overwrite does: the row's tick and its chunk's changed
  // maximum, so readers that skip chunks by their maximum see the write.
  void mark_changed(std::size_t row, Tick tick) { set_changed_tick(row, tick); }
  // The row's changed tick with its chunk's pending mark taken into account; writes nothing.
  Tick changed_tick_at(std::size_t row, Tick now) const {
    vesk::check_index(row, rows_);
    const ChunkState& state = chunk_states_[row / CHUNK_ROWS];
    const Tick own = ticks_[row].changed;
    return state.pending == 1 ? newer_tick(state.tick, own, now) : own;
  }
  // Every chunk's changed maximum becomes `tick`, once, before a writer visits all of its rows.
  void raise_changed_maxima(Tick tick) {
    for (TickPair& maxima : std::span<TickPair>(chunk_max_.get(), chunks())) maxima.changed = tick;
  }
  // The tick arrays a write handle stores into directly; a writer that changes a row stores its
  // tick into the row's entry and into its chunk's maximum, as mark_changed does.
  ChangedTicksMut changed_ticks_mut() { return {ticks_.get(), rows_}; }
  ChangedTicksMut chunk_changed_max_mut() { return {chunk_max_.get(), chunks()}; }

  // Nothing in the system sets a chunk's pending mark yet; tests set one to check how it is honoured.
  void set_chunk_state_for_testing(std::size_t chunk, ChunkState state);

 protected:
  // The tick halves below are inline and written for the common case, a column with no pending
  // chunk mark (pending_ is set whenever any chunk holds one): a row move runs them once per column,
  // and calls, chunk-state reads and repeated bounds checks cost more there than the work itself.
  // A column with marks takes the out-of-line forms, which honour them.

  // The tick half of appending a row, after its value where it has one.
  [[gnu::always_inline]] void push_ticks(Tick added, Tick changed, Tick now) {
    if (pending_ != 0) [[unlikely]] {
      push_ticks_with_marks(added, changed, now);
      return;
    }
    append_ticks({added, changed}, now);
  }
  // The tick half of a swap removal: the last row's ticks move into `row`. The caller has checked
  // the row (check_removal).
  [[gnu::always_inline]] void take_ticks(std::size_t row, Tick now) {
    if (pending_ != 0) [[unlikely]] {
      take_ticks_with_marks(row, now);
      return;
    }
    fill_from_last(row, rows_ - 1, now);
  }
  // A row at or beyond the end stops with the standard swap-remove failure.
  [[gnu::always_inline]] void check_removal(std::size_t row) const {
    if (row >= rows_) vesk::swap_remove_out_of_bounds(row, rows_);
  }
  // The tick half of overwriting a row.
  void set_changed_tick(std::size_t row, Tick tick) {
    vesk::check_index(row, rows_);
    ticks_[row].changed = tick;
    chunk_max_[row / CHUNK_ROWS].changed = tick;
  }
  // The value half of a row move for a value type that is not trivially copyable: the row's value
  // is appended to `destination`, a column of this type with room made, and the last row's value
  // fills its place. Neither row count changes here. The caller has checked the row and the type.
  virtual void move_value(std::size_t row, ColumnTicks& destination) = 0;
  // Stops with the mismatch message that names this column's value type.
  [[noreturn]] virtual void stop_mismatch() const = 0;
  // Puts the `rows_` values into `to`, a buffer of a larger capacity, leaving none here; for a
  // value type that is not trivially copyable.
  virtual void relocate_values(std::byte* to) = 0;

  [[gnu::always_inline]] void check_move(std::size_t row, const ColumnTicks& destination) const {
    if (destination.type_id() != type_id()) stop_mismatch();
    vesk::check_index(row, rows_);
  }
  // The row move after its checks, in one call to the typed column: its value and ticks move in
  // one pass, with the fields of both columns read once.
  [[gnu::always_inline]] void carry_row(std::size_t row, ColumnTicks& destination, Tick now) {
    carry_typed_row(row, destination, now);
  }
  // The row move after its checks: the value half, then the tick half. The value first: a failing
  // value move leaves both columns as they were, and with room made, the tick half that follows
  // cannot fail. A typed column with marks, or whose values move by their own code, comes here.
  [[gnu::noinline]] void carry_row_in_halves(std::size_t row, ColumnTicks& destination, Tick now) {
    move_value(row, destination);
    move_ticks(row, destination, now);
  }
  // carry_row by the typed column (a column of this type is `destination`).
  virtual void carry_typed_row(std::size_t row, ColumnTicks& destination, Tick now) = 0;
  // Whether a row move may take the plain tick half (carry_plain_ticks): no chunk marks in either.
  [[gnu::always_inline]] bool plain_with(const ColumnTicks& destination) const {
    return (pending_ | destination.pending_) == 0;
  }
  // The tick half of a row move between two columns without marks, after the value half, with the
  // source's last row `last` and the destination's new row `to_row` read before it (the value
  // stores could otherwise be any field and make them be read again); sets both row counts.
  [[gnu::always_inline]] void carry_plain_ticks(std::size_t row, std::size_t last, std::size_t to_row,
                                                ColumnTicks& destination, Tick now) {
    TickPair* const ticks = ticks_.get();
    TickPair* const to_ticks = destination.ticks_.get();
    const TickPair moved = ticks[row];
    TickPair& to_chunk = destination.chunk_max_[to_row / CHUNK_ROWS];
    if (to_row % CHUNK_ROWS == 0) [[unlikely]] {
      destination.chunk_states_[to_row / CHUNK_ROWS] = {};
      to_chunk = {moved.added, now};
    } else {
      raise_maximum(to_chunk.added, moved.added, now);
      to_chunk.changed = now;
    }
    to_ticks[to_row] = moved;
    fill_from_last_in(ticks, row, last, now);
    destination.rows_ = to_row + 1;
  }

  // Whether a plain row move from `row` into `destination` leaves every chunk maximum it touches
  // as it is: the destination's row does not open a chunk, and each maximum the move would merge
  // a tick into holds `now` (nothing is newer) or that very tick. Within one tick that is every
  // move into a chunk after the first, and, whatever the tick, every move among rows whose ticks
  // agree, as rows added or changed together do.
  [[gnu::always_inline]] bool maxima_hold_now(std::size_t row, const ColumnTicks& destination, Tick now) const {
    const std::size_t to_row = destination.rows_;
    if (to_row % CHUNK_ROWS == 0) return false;
    const Tick to_added = destination.chunk_max_[to_row / CHUNK_ROWS].added;
    if (to_added != now && to_added != ticks_[row].added) return false;
    const std::size_t last = rows_ - 1;
    if (row == last) return true;
    const TickPair& maxima = chunk_max_[row / CHUNK_ROWS];
    const TickPair filling = ticks_[last];
    return (maxima.added == now || maxima.added == filling.added) &&
           (maxima.changed == now || maxima.changed == filling.changed);
  }
  // carry_plain_ticks for a move that maxima_hold_now: the ticks alone move, and the destination
  // chunk's changed maximum, which the row raises to now, is stored without a read.
  [[gnu::always_inline]] void carry_ticks_at_now(std::size_t row, std::size_t last, std::size_t to_row,
                                                 ColumnTicks& destination, Tick now) {
    TickPair* const ticks = ticks_.get();
    destination.ticks_[to_row] = ticks[row];
    destination.chunk_max_[to_row / CHUNK_ROWS].changed = now;
    destination.rows_ = to_row + 1;
    if (row != last) {
      prefetch_below(ticks, last);
      ticks[row] = ticks[last];
    }
    rows_ = last;
  }

  // The tick half of a row move, in one pass over both columns: the row's added and effective
  // changed ticks are appended to `destination`, then the row leaves this column by swap removal.
  // The caller has checked the row and that `destination` is a column of this type.
  [[gnu::always_inline]] void move_ticks(std::size_t row, ColumnTicks& destination, Tick now) {
    if ((pending_ | destination.pending_) != 0) [[unlikely]] {
      move_ticks_with_marks(row, destination, now);
      return;
    }
    destination.append_ticks(ticks_[row], now);
    fill_from_last(row, rows_ - 1, now);
  }


  // Rows held; the typed columns read it, the tick halves alone change it.
  std::size_t rows_ = 0;

 private:
  std::size_t chunks() const { return (rows_ + CHUNK_ROWS - 1) / CHUNK_ROWS; }
  // Appending without marks: the new row opens a chunk or raises its chunk's maxima. `now` is never
  // older than a stored tick, so the chunk's changed maximum simply becomes it.
  [[gnu::always_inline]] void append_ticks(TickPair ticks, Tick now) {
    const std::size_t row = rows_;
    const std::size_t chunk = row / CHUNK_ROWS;
    TickPair& maxima = chunk_max_[chunk];
    if (row % CHUNK_ROWS == 0) [[unlikely]] {
      chunk_states_[chunk] = {};
      maxima = {ticks.added, now};
    } else {
      raise_maximum(maxima.added, ticks.added, now);
      maxima.changed = now;
    }
    // Every caller has made room (make_room_for_row).
    ticks_[row] = ticks;
    rows_ = row + 1;
  }
  // The swap removal of `row` without marks, `last` being the last row.
  [[gnu::always_inline]] void fill_from_last(std::size_t row, std::size_t last, Tick now) {
    fill_from_last_in(ticks_.get(), row, last, now);
  }
  // fill_from_last over the tick array `rows` the caller has already read: a row move passes the
  // one it read before the value stores, which could otherwise make it be read again.
  [[gnu::always_inline]] void fill_from_last_in(TickPair* rows, std::size_t row, std::size_t last, Tick now) {
    if (row != last) {
      prefetch_below(rows, last);
      const TickPair ticks = rows[last];
      TickPair& maxima = chunk_max_[row / CHUNK_ROWS];
      raise_maximum(maxima.added, ticks.added, now);
      raise_maximum(maxima.changed, ticks.changed, now);
      rows[row] = ticks;
    }
    rows_ = last;
  }
  // A chunk maximum merged with a row's tick by the newer-of rule. A maximum that holds `now` keeps
  // it whatever the candidate (nothing is younger than age 0), so it is neither recomputed nor
  // stored: within one tick, moves after the first into a chunk leave its maxima alone.
  [[gnu::always_inline]] static void raise_maximum(Tick& maximum, Tick candidate, Tick now) {
    if (maximum != now) maximum = newer_tick(candidate, maximum, now);
  }
  // The same three operations on a column whose chunks may hold pending marks.
  void push_ticks_with_marks(Tick added, Tick changed, Tick now);
  void take_ticks_with_marks(std::size_t row, Tick now);
  void move_ticks_with_marks(std::size_t row, ColumnTicks& destination, Tick now);

  // Destroys the values of every row (the row count stays for the caller to reset).
  virtual void clear_values() = 0;
  void apply_chunk_mark(std::size_t chunk, Tick now);

 protected:
  ValueBuffer values_;

 private:
  std::unique_ptr<TickPair[]> ticks_;
  std::unique_ptr<ChunkState[]> chunk_states_;
  // Per chunk, its added and its changed maximum side by side, as the rows' ticks are.
  std::unique_ptr<TickPair[]> chunk_max_;
  std::size_t capacity_ = 0;
  std::size_t value_size_;
  std::size_t value_alignment_;
  // The value type is trivially copyable: its values move as bytes.
  bool relocatable_;
  std::uint8_t pending_ = 0;
};

template <class T>
class Column;

// Type names for the column types, so each has an identity distinct from its value type's.
template <std::string_view const& Prefix, class T>
struct WrappedTypeName {
  static constexpr std::string_view inner = vesk::TypeName<T>::name;
  static constexpr auto text = [] {
    std::array<char, Prefix.size() + inner.size() + 1> out{};
    std::copy(Prefix.begin(), Prefix.end(), out.begin());
    std::copy(inner.begin(), inner.end(), out.begin() + Prefix.size());
    out.back() = '>';
    return out;
  }();
  static constexpr std::string_view name{text.data(), text.size()};
};

inline constexpr std::string_view kColumnPrefix = "vesk_ecs::Column<";
inline constexpr std::string_view kZstColumnPrefix = "vesk_ecs::ZstColumn<";

// Stands for the zero-sized column of T in type identities.
template <class T>
struct ZstColumnOf {};

}  // namespace vesk_ecs

template <class T>
struct vesk::TypeName<vesk_ecs::Column<T>> : vesk_ecs::WrappedTypeName<vesk_ecs::kColumnPrefix, T> {};
template <class T>
struct vesk::TypeName<vesk_ecs::ZstColumnOf<T>> : vesk_ecs::WrappedTypeName<vesk_ecs::kZstColumnPrefix, T> {};

namespace vesk_ecs {

// The column of a non-empty fragment type.
template <class T>
class Column final : public ColumnTicks {
 public:
  // The constructor recorded for T in the fragment registry.
  static std::unique_ptr<ErasedColumn> new_boxed() { return std::make_unique<Column>(); }

  Column() : ColumnTicks(vesk::type_identity<Column>(), sizeof(T), alignof(T), std::is_trivially_copyable_v<T>) {}
  // A trivially copyable type's values were copied as bytes by ColumnTicks; any other's here.
  Column(const Column& other) : ColumnTicks(other) {
    if constexpr (!std::is_trivially_copyable_v<T>) {
      T* const to = values();
      std::size_t copied = 0;
      try {
        for (; copied < rows_; ++copied) std::construct_at(to + copied, other.values()[copied]);
      } catch (...) {
        std::destroy_n(to, copied);
        throw;
      }
    }
  }
  Column& operator=(const Column&) = delete;
  ~Column() override { std::destroy_n(values(), rows_); }

  void swap_remove(std::size_t row, Tick now) override { drop_row(row, now); }

  // swap_remove, inline for a caller that knows the column's type.
  [[gnu::always_inline]] void drop_row(std::size_t row, Tick now) {
    if constexpr (std::is_trivially_copyable_v<T>) {
      // Nothing can tell a value taken out and dropped from one written over: the last row is
      // copied into the hole without a temporary.
      // The last row and the buffer are read before the tick half, which stores the row count: read
      // after it, the count would be loaded back from the store just made.
      check_removal(row);
      const std::size_t last = rows_ - 1;
      T* const rows = values();
      take_ticks(row, now);
      prefetch_below(rows, last);
      if (row != last) rows[row] = rows[last];
    } else {
      (void)take_row(row, now);
    }
  }

  ErasedRef get(std::size_t row) const override {
    vesk::check_index(row, rows_);
    return {values() + row, vesk::type_identity<T>()};
  }

  // Appends a row; the chunk's changed maximum is raised to `now`, not to `changed`. With room
  // made first and the value constructed before the ticks, a failure (the value's move throwing)
  // leaves the column as it was.
  [[gnu::always_inline]] void push_row(T value, Tick added, Tick changed, Tick now) {
    make_room_for_row();
    append_row(std::move(value), added, changed, now);
  }
  // push_row in a column whose table has made room for the row (make_room_for_row on the table).
  [[gnu::always_inline]] void append_row(T value, Tick added, Tick changed, Tick now) {
    std::construct_at(values() + rows_, std::move(value));
    push_ticks(added, changed, now);
  }

  // Overwrites a row and marks it changed at `tick` (the caller passes the current tick).
  void set_row(std::size_t row, T value, Tick tick) {
    set_changed_tick(row, tick);
    values()[row] = std::move(value);
  }

  T take_row(std::size_t row, Tick now) {
    check_removal(row);
    T* const rows = values();
    const std::size_t last = rows_ - 1;
    prefetch_below(rows, last);
    T value = std::move(rows[row]);
    if (row != last) rows[row] = std::move(rows[last]);
    std::destroy_at(rows + last);
    take_ticks(row, now);
    return value;
  }

  std::span<const T> data() const { return {values(), rows_}; }
  std::span<T> data() { return {values(), rows_}; }

 protected:
  void move_value(std::size_t row, ColumnTicks& destination) override {
    auto& to = static_cast<Column&>(destination);
    T* const rows = values();
    // The value append may fail (and then changes nothing); the last row fills the hole only after.
    std::construct_at(to.values() + to.rows_, std::move(rows[row]));
    const std::size_t last = rows_ - 1;
    prefetch_below(rows, last);
    if (row != last) rows[row] = std::move(rows[last]);
    std::destroy_at(rows + last);
  }

  void carry_typed_row(std::size_t row, ColumnTicks& destination, Tick now) override {
    auto& to = static_cast<Column&>(destination);
    if constexpr (std::is_trivially_copyable_v<T>) {
      // The other cases first, as jumps: the common one then calls nothing and saves no registers.
      if (!plain_with(to)) [[unlikely]] {
        carry_row_in_halves(row, to, now);
        return;
      }
      if (!maxima_hold_now(row, to, now)) [[unlikely]] {
        carry_raising_maxima(row, to, now);
        return;
      }
      const std::size_t last = rows_ - 1;
      const std::size_t to_row = to.rows_;
      // As carry_raising_maxima, without the merges of ticks into chunk maxima that hold `now`
      // already: what they would compute needs registers enough that every move saved some. With
      // so little tick work the ticks go first: their stores are of ticks, which no field of either
      // column can be, so the byte copy after them reloads nothing, and the tick stores no longer
      // wait behind byte stores that could be anything. Measured faster than the values first.
      carry_ticks_at_now(row, last, to_row, to, now);
      carry_value_bytes(row, last, to_row, to);
    } else {
      carry_row_in_halves(row, to, now);
    }
  }

  // The plain row move in full, for a move whose chunk maxima may need raising.
  [[gnu::noinline]] void carry_raising_maxima(std::size_t row, Column& to, Tick now) {
    const std::size_t last = rows_ - 1;
    const std::size_t to_row = to.rows_;
    carry_value_bytes(row, last, to_row, to);
    carry_plain_ticks(row, last, to_row, to, now);
  }

  // The value half of a plain row move of a trivially copyable value: the bytes copied whole (a
  // member-wise copy of a struct of floats takes a move per float), which cannot fail. In the move
  // that raises maxima it comes before the tick half, which then reads its fields anew, the stores
  // being of bytes that could be any of them; in exchange no field is held across the copy and
  // nothing is spilled to the stack, which there measured faster than with the ticks first. The
  // move at now, with less tick work, takes its ticks first.
  [[gnu::always_inline]] void carry_value_bytes(std::size_t row, std::size_t last, std::size_t to_row, Column& to) {
    T* const rows = values();
    std::memcpy(static_cast<void*>(to.values() + to_row), rows + row, sizeof(T));
    prefetch_below(rows, last);
    if (row != last) std::memcpy(static_cast<void*>(rows + row), rows + last, sizeof(T));
  }

  [[noreturn]] void stop_mismatch() const override { column_mismatch(vesk::TypeName<T>::name); }

  void relocate_values(std::byte* buffer) override {
    T* const to = reinterpret_cast<T*>(buffer);
    T* const from = values();
    // As a vector grows: moved when the move cannot throw or there is no copy, else copied, so
    // that a copy that throws leaves the column as it was.
    if constexpr (std::is_nothrow_move_constructible_v<T> || !std::is_copy_constructible_v<T>) {
      std::uninitialized_move_n(from, rows_, to);
    } else {
      std::uninitialized_copy_n(from, rows_, to);
    }
    std::destroy_n(from, rows_);
  }

 private:
  T* values() const { return std::launder(reinterpret_cast<T*>(values_.get())); }
  void clear_values() override { std::destroy_n(values(), rows_); }
};

// The column of a zero-sized fragment type (a marker or a relation): ticks and a row count only.
// One non-template class serves every such type; it carries the identities of the type it stands for.
class ZstColumn final : public ColumnTicks {
 public:
  template <class T>
  static std::unique_ptr<ErasedColumn> new_boxed() {
    static_assert(std::is_empty_v<T>);
    static const T instance{};
    return std::make_unique<ZstColumn>(vesk::type_identity<ZstColumnOf<T>>(), vesk::type_identity<T>(),
                                       vesk::TypeName<T>::name, &instance);
  }

  ZstColumn(vesk::TypeIdentity column_type, vesk::TypeIdentity value_type, std::string_view value_name,
            const void* instance)
      : ColumnTicks(column_type, 0, 1, false), value_type_(value_type), value_name_(value_name), instance_(instance) {}

  void swap_remove(std::size_t row, Tick now) override;
  ErasedRef get(std::size_t row) const override;

  void push_row(Tick added, Tick changed, Tick now);
  void set_row(std::size_t row, Tick tick) { set_changed_tick(row, tick); }

  // Tests reach the overflow stop of the row count without filling memory.
  void set_row_count_for_testing(std::size_t rows) { rows_ = rows; }

 protected:
  void move_value(std::size_t, ColumnTicks&) override {}
  void carry_typed_row(std::size_t row, ColumnTicks& destination, Tick now) override;
  [[noreturn]] void stop_mismatch() const override;
  void relocate_values(std::byte*) override {}

 private:
  void clear_values() override {}

  vesk::TypeIdentity value_type_;
  std::string_view value_name_;
  const void* instance_;
};

// The column type that stores T.
template <class T>
using column_for = std::conditional_t<std::is_empty_v<T>, ZstColumn, Column<T>>;

template <class T>
std::unique_ptr<ErasedColumn> new_column() {
  if constexpr (std::is_empty_v<T>) {
    return ZstColumn::new_boxed<T>();
  } else {
    return Column<T>::new_boxed();
  }
}

template <class T>
[[gnu::always_inline]] inline vesk::TypeIdentity column_type_id() {
  if constexpr (std::is_empty_v<T>) {
    return identity_of<ZstColumnOf<T>>();
  } else {
    return identity_of<Column<T>>();
  }
}

// The column of T that a valid move plan names (EdgeMove::fragment_storage): made by T's
// registration, so of T's column type without a comparison.
template <class T>
[[gnu::always_inline]] inline column_for<T>& planned_column(ColumnTicks& column) {
  return static_cast<column_for<T>&>(column);
}

// The column as the store of T; a column of another type stops with the mismatch message. Inline:
// every structural change of one fragment casts its column.
template <class T>
[[gnu::always_inline]] inline column_for<T>& column_cast(ErasedColumn& column) {
  if (column.type_id() != column_type_id<T>()) column_mismatch(vesk::TypeName<T>::name);
  return static_cast<column_for<T>&>(column);
}
template <class T>
[[gnu::always_inline]] inline const column_for<T>& column_cast(const ErasedColumn& column) {
  if (column.type_id() != column_type_id<T>()) column_mismatch(vesk::TypeName<T>::name);
  return static_cast<const column_for<T>&>(column);
}

}  // namespace vesk_ecs
