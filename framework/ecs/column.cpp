/*
 * Implements the out-of-line part of the columns: growing and copying the buffers, ageing ticks,
 * the row moves that must honour deferred chunk marks, and the zero-sized column. The row count
 * decides which ticks and chunk entries are live; entries beyond it hold leftovers or
 * uninitialised memory. Appends write at the row count without checking for space, so room must be
 * made first. Once a chunk may hold a mark, rows entering or leaving it take the slower forms
 * here, which fold the mark into the ticks.
 */
#include "framework/ecs/column.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace vesk_ecs {

namespace {

// Rounds up, so a partly filled chunk counts: with 256 rows to a chunk, 0 rows give 0 chunks, 256
// give 1 and 257 give 2.
std::size_t chunk_count(std::size_t rows) { return (rows + CHUNK_ROWS - 1) / CHUNK_ROWS; }

// Only the first `count` entries are initialised; the rest stay indeterminate until a row or chunk
// opens them.
template <class Entry>
std::unique_ptr<Entry[]> copied_entries(const Entry* from, std::size_t count, std::size_t capacity) {
  if (capacity == 0) return nullptr;
  auto entries = std::make_unique_for_overwrite<Entry[]>(capacity);
  std::copy_n(from, count, entries.get());
  return entries;
}

}  // namespace

// The copy keeps the source's capacity, not just its row count, and carries over the chunk marks
// together with the pending flag that announces them.
ColumnTicks::ColumnTicks(const ColumnTicks& other)
    : ErasedColumn(other),
      rows_(other.rows_),
      values_(other.value_size_ * other.capacity_, other.value_alignment_),
      ticks_(copied_entries(other.ticks_.get(), other.rows_, other.capacity_)),
      chunk_states_(copied_entries(other.chunk_states_.get(), other.chunks(), chunk_count(other.capacity_))),
      chunk_max_(copied_entries(other.chunk_max_.get(), other.chunks(), chunk_count(other.capacity_))),
      capacity_(other.capacity_),
      value_size_(other.value_size_),
      value_alignment_(other.value_alignment_),
      relocatable_(other.relocatable_),
      pending_(other.pending_) {
  // A trivially copyable type's values are copied here; any other type's by its column.
  if (relocatable_ && rows_ != 0) std::memcpy(values_.get(), other.values_.get(), rows_ * value_size_);
}

void ColumnTicks::reserve_rows(std::size_t capacity) {
  if (capacity <= capacity_) return;
  // Dividing the limit avoids the overflow that multiplying could cause; a value size of 0 must
  // skip its division.
  if (capacity > SIZE_MAX / sizeof(TickPair) || (value_size_ != 0 && capacity > SIZE_MAX / value_size_)) {
    vesk::capacity_overflow();
  }
  // Every buffer first: a failing allocation leaves the column as it was.
  ValueBuffer values(value_size_ * capacity, value_alignment_);
  auto ticks = std::make_unique_for_overwrite<TickPair[]>(capacity);
  const std::size_t chunk_capacity = chunk_count(capacity);
  auto states = std::make_unique_for_overwrite<ChunkState[]>(chunk_capacity);
  auto maxima = std::make_unique_for_overwrite<TickPair[]>(chunk_capacity);
  if (value_size_ != 0) {
    if (relocatable_) {
      if (rows_ != 0) std::memcpy(values.get(), values_.get(), rows_ * value_size_);
    } else {
      // This may run a value's own copy or move and throw, so it comes before any member is
      // replaced.
      relocate_values(values.get());
    }
  }
  std::copy_n(ticks_.get(), rows_, ticks.get());
  std::copy_n(chunk_states_.get(), chunks(), states.get());
  std::copy_n(chunk_max_.get(), chunks(), maxima.get());
  // Move assignment swaps the buffers, so the old bytes are released when the local goes out of
  // scope.
  values_ = std::move(values);
  ticks_ = std::move(ticks);
  chunk_states_ = std::move(states);
  chunk_max_ = std::move(maxima);
  capacity_ = capacity;
}

void ColumnTicks::check_ticks(Tick now) {
  for (TickPair& ticks : std::span<TickPair>(ticks_.get(), rows_)) {
    ticks.added = clamped_tick(ticks.added, now);
    ticks.changed = clamped_tick(ticks.changed, now);
  }
  // The chunk's tick is aged even without a pending mark, since a flush clears the mark but keeps
  // the tick.
  for (ChunkState& state : std::span<ChunkState>(chunk_states_.get(), chunks())) {
    state.tick = clamped_tick(state.tick, now);
  }
  for (TickPair& maxima : std::span<TickPair>(chunk_max_.get(), chunks())) {
    maxima.added = clamped_tick(maxima.added, now);
    maxima.changed = clamped_tick(maxima.changed, now);
  }
}

void ColumnTicks::flush_pending(Tick now) {
  if (pending_ == 0) return;
  pending_ = 0;
  for (std::size_t chunk = 0; chunk < chunks(); ++chunk) flush_chunk_ticks(chunk, now);
}

void ColumnTicks::clear() {
  // Must precede the reset, because destroying the values reads the row count. Capacity and old
  // chunk entries stay.
  clear_values();
  rows_ = 0;
}

void ColumnTicks::apply_chunk_mark(std::size_t chunk, Tick now) {
  ChunkState& state = chunk_states_[chunk];
  // The last chunk may be partial: with 300 rows, chunk 1 covers rows 256 to 299.
  const std::size_t end = std::min(chunk * CHUNK_ROWS + CHUNK_ROWS, rows_);
  TickPair* const rows = ticks_.get();
  for (std::size_t row = chunk * CHUNK_ROWS; row < end; ++row) {
    rows[row].changed = newer_tick(state.tick, rows[row].changed, now);
  }
  // The column's own flag stays set, since other chunks may still hold marks.
  state.pending = 0;
}

void ColumnTicks::push_ticks_with_marks(Tick added, Tick changed, Tick now) {
  const std::size_t row = rows_;
  const std::size_t chunk = row / CHUNK_ROWS;
  // A row that opens a chunk opens its entries; any other first flushes the chunk, whose pending
  // mark must not spread to the new row, then raises the chunk's added maximum when the row's is
  // newer, and the changed one is now.
  if (row % CHUNK_ROWS == 0) {
    // A chunk emptied earlier keeps its old entry, and a leftover mark there would otherwise reach
    // the new row.
    chunk_states_[chunk] = {};
    chunk_max_[chunk] = {added, now};
  } else {
    flush_chunk_ticks(chunk, now);
    TickPair& maxima = chunk_max_[chunk];
    maxima.added = newer_tick(added, maxima.added, now);
    maxima.changed = now;
  }
  ticks_[row] = {added, changed};
  rows_ = row + 1;
}

void ColumnTicks::take_ticks_with_marks(std::size_t row, Tick now) {
  const std::size_t last = rows_ - 1;
  if (row != last) {
    const Tick added = ticks_[last].added;
    // The last row leaves its chunk, so that chunk's mark is folded into the tick it carries. Its
    // old chunk's maxima are not lowered: a maximum is an upper bound, not an exact value.
    const Tick changed = changed_tick_at(last, now);
    // The destination chunk is materialised first, so its pending mark cannot later override the
    // row moved into it.
    const std::size_t chunk = row / CHUNK_ROWS;
    flush_chunk_ticks(chunk, now);
    TickPair& maxima = chunk_max_[chunk];
    maxima.added = newer_tick(added, maxima.added, now);
    maxima.changed = newer_tick(changed, maxima.changed, now);
    ticks_[row] = {added, changed};
  }
  rows_ = last;
}

void ColumnTicks::move_ticks_with_marks(std::size_t row, ColumnTicks& destination, Tick now) {
  // Read before either column changes, because the removal below overwrites this row. Each column
  // then picks its marked or plain form by its own flag.
  const Tick changed = changed_tick_at(row, now);
  if (destination.pending_ != 0) {
    destination.push_ticks_with_marks(ticks_[row].added, changed, now);
  } else {
    destination.append_ticks({ticks_[row].added, changed}, now);
  }
  if (pending_ != 0) {
    take_ticks_with_marks(row, now);
  } else {
    fill_from_last(row, rows_ - 1, now);
  }
}

void ColumnTicks::set_chunk_state_for_testing(std::size_t chunk, ChunkState state) {
  vesk::check_index(chunk, chunks());
  chunk_states_[chunk] = state;
  // Only ever raises the flag, as another chunk may hold a mark.
  if (state.pending == 1) pending_ = 1;
}

void ZstColumn::swap_remove(std::size_t row, Tick now) {
  // Comes first because the tick half computes the last row as the count minus one, which would
  // wrap in an empty column.
  check_removal(row);
  take_ticks(row, now);
}

void ZstColumn::carry_typed_row(std::size_t row, ColumnTicks& destination, Tick now) {
  if (plain_with(destination)) {
    // Both plain forms take the last row and the destination's new row as arguments, fixed before
    // either count changes.
    if (maxima_hold_now(row, destination, now)) {
      carry_ticks_at_now(row, rows_ - 1, destination.len(), destination, now);
    } else {
      carry_plain_ticks(row, rows_ - 1, destination.len(), destination, now);
    }
  } else {
    move_ticks(row, destination, now);
  }
}

void ZstColumn::stop_mismatch() const { column_mismatch(value_name_); }

ErasedRef ZstColumn::get(std::size_t row) const {
  vesk::check_index(row, rows_);
  // Every row yields the same address, as all rows share one instance.
  return {instance_, value_type_};
}

void ZstColumn::push_row(Tick added, Tick changed, Tick now) {
  // One more row would wrap the count to 0.
  if (rows_ == SIZE_MAX) vesk::capacity_overflow();
  make_room_for_row();
  push_ticks(added, changed, now);
}

}  // namespace vesk_ecs
