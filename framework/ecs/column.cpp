#include "framework/ecs/column.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace vesk_ecs {

namespace {

std::size_t chunk_count(std::size_t rows) { return (rows + CHUNK_ROWS - 1) / CHUNK_ROWS; }

// Room for one more chunk entry, growing as push_back would.
template <class Entry>
void reserve_chunk_entry(std::vector<Entry>& entries) {
  if (entries.size() == entries.capacity()) entries.reserve(std::max<std::size_t>(4, entries.capacity() * 2));
}

}  // namespace

RowTicks::RowTicks(const RowTicks& other)
    : rows_(other.capacity_ == 0 ? nullptr : std::make_unique<TickPair[]>(other.capacity_)),
      size_(other.size_),
      capacity_(other.capacity_) {
  std::copy_n(other.rows(), size_, rows());
}

RowTicks& RowTicks::operator=(const RowTicks& other) {
  if (this != &other) *this = RowTicks(other);
  return *this;
}

void RowTicks::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  if (capacity > SIZE_MAX / sizeof(TickPair)) vesk::capacity_overflow();
  auto rows = std::make_unique_for_overwrite<TickPair[]>(capacity);
  std::copy_n(rows_.get(), size_, rows.get());
  rows_ = std::move(rows);
  capacity_ = capacity;
}

void ColumnTicks::check_ticks(Tick now) {
  for (TickPair& ticks : std::span<TickPair>(row_ticks_.rows(), row_ticks_.size())) {
    ticks.added = clamped_tick(ticks.added, now);
    ticks.changed = clamped_tick(ticks.changed, now);
  }
  for (ChunkState& state : chunk_states_) state.tick = clamped_tick(state.tick, now);
  for (TickPair& maxima : chunk_max_) {
    maxima.added = clamped_tick(maxima.added, now);
    maxima.changed = clamped_tick(maxima.changed, now);
  }
}

void ColumnTicks::flush_pending(Tick now) {
  if (pending_ == 0) return;
  pending_ = 0;
  for (std::size_t chunk = 0; chunk < chunk_states_.size(); ++chunk) flush_chunk_ticks(chunk, now);
}

void ColumnTicks::clear() {
  clear_values();
  row_ticks_.clear();
  chunk_states_.clear();
  chunk_max_.clear();
}

void ColumnTicks::apply_chunk_mark(std::size_t chunk, Tick now) {
  ChunkState& state = chunk_states_[chunk];
  const std::size_t end = std::min(chunk * CHUNK_ROWS + CHUNK_ROWS, row_ticks_.size());
  TickPair* const rows = row_ticks_.rows();
  for (std::size_t row = chunk * CHUNK_ROWS; row < end; ++row) {
    rows[row].changed = newer_tick(state.tick, rows[row].changed, now);
  }
  state.pending = 0;
}

void ColumnTicks::reserve_rows(std::size_t capacity) {
  reserve_values(capacity);
  row_ticks_.reserve(capacity);
  if (row_ticks_.size() % CHUNK_ROWS == 0) {
    reserve_chunk_entry(chunk_states_);
    reserve_chunk_entry(chunk_max_);
  }
}

void ColumnTicks::open_chunk(Tick added, Tick now) {
  chunk_states_.push_back({});
  chunk_max_.push_back({added, now});
}

void ColumnTicks::push_ticks_with_marks(Tick added, Tick changed, Tick now) {
  const std::size_t row = row_ticks_.size();
  if (row % CHUNK_ROWS != 0) {
    // A pending mark of the chunk must not spread to the new row.
    flush_chunk_ticks(row / CHUNK_ROWS, now);
  } else {
    chunk_states_.push_back({});
  }
  // A row that opens a chunk appends the chunk's maxima; any other raises its chunk's added maximum
  // when the row's is newer, and the changed one is now.
  if (row % CHUNK_ROWS == 0) {
    chunk_max_.push_back({added, now});
  } else {
    vesk::check_index(row / CHUNK_ROWS, chunk_max_.size());
    TickPair& maxima = chunk_max_[row / CHUNK_ROWS];
    maxima.added = newer_tick(added, maxima.added, now);
    maxima.changed = now;
  }
  row_ticks_.push_back({added, changed});
}

void ColumnTicks::take_ticks_with_marks(std::size_t row, Tick now) {
  const std::size_t last = row_ticks_.size() - 1;
  if (row != last) {
    const Tick added = row_ticks_.rows()[last].added;
    const Tick changed = changed_tick_at(last, now);
    // The destination chunk is materialised first, so its pending mark cannot later override the
    // row moved into it.
    const std::size_t chunk = row / CHUNK_ROWS;
    flush_chunk_ticks(chunk, now);
    TickPair& maxima = chunk_max_[chunk];
    maxima.added = newer_tick(added, maxima.added, now);
    maxima.changed = newer_tick(changed, maxima.changed, now);
    row_ticks_.rows()[row] = {added, changed};
  }
  row_ticks_.pop_back();
  if (last % CHUNK_ROWS == 0) cut_chunks(last);
}

void ColumnTicks::move_ticks_with_marks(std::size_t row, ColumnTicks& destination, Tick now) {
  const Tick changed = changed_tick_at(row, now);
  if (destination.pending_ != 0) {
    destination.push_ticks_with_marks(row_ticks_.rows()[row].added, changed, now);
  } else {
    destination.append_ticks({row_ticks_.rows()[row].added, changed}, now);
  }
  if (pending_ != 0) {
    take_ticks_with_marks(row, now);
  } else {
    fill_from_last(row, row_ticks_.size() - 1, now);
  }
}

void ColumnTicks::set_chunk_state_for_testing(std::size_t chunk, ChunkState state) {
  vesk::check_index(chunk, chunk_states_.size());
  chunk_states_[chunk] = state;
  if (state.pending == 1) pending_ = 1;
}

void ColumnTicks::cut_chunks(std::size_t rows) {
  const std::size_t chunks = chunk_count(rows);
  if (chunk_states_.size() > chunks) chunk_states_.resize(chunks);
  if (chunk_max_.size() > chunks) chunk_max_.resize(chunks);
}

void ZstColumn::swap_remove(std::size_t row, Tick now) {
  take_ticks(row, now);
  --rows_;
}

void ZstColumn::move_value(std::size_t, ColumnTicks& destination) {
  auto& to = static_cast<ZstColumn&>(destination);
  if (to.rows_ == SIZE_MAX) vesk::capacity_overflow();
  ++to.rows_;
  --rows_;
}

void ZstColumn::stop_mismatch() const { column_mismatch(value_name_); }

ErasedRef ZstColumn::get(std::size_t row) const {
  vesk::check_index(row, rows_);
  return {instance_, value_type_};
}

void ZstColumn::push_row(Tick added, Tick changed, Tick now) {
  if (rows_ == SIZE_MAX) vesk::capacity_overflow();
  make_room_for_row();
  push_ticks(added, changed, now);
  ++rows_;
}

}  // namespace vesk_ecs
