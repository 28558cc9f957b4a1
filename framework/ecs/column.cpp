#include "framework/ecs/column.h"

#include <algorithm>

namespace vesk_ecs {

namespace {

std::size_t chunk_count(std::size_t rows) { return (rows + CHUNK_ROWS - 1) / CHUNK_ROWS; }

void clamp_all(std::vector<Tick>& ticks, Tick now) {
  for (Tick& tick : ticks) tick = clamped_tick(tick, now);
}

}  // namespace

void ColumnTicks::check_ticks(Tick now) {
  clamp_all(added_ticks_, now);
  clamp_all(changed_ticks_, now);
  for (ChunkState& state : chunk_states_) state.tick = clamped_tick(state.tick, now);
  clamp_all(chunk_added_max_, now);
  clamp_all(chunk_changed_max_, now);
}

void ColumnTicks::flush_pending(Tick now) {
  if (pending_ == 0) return;
  pending_ = 0;
  for (std::size_t chunk = 0; chunk < chunk_states_.size(); ++chunk) flush_chunk_ticks(chunk, now);
}

void ColumnTicks::clear() {
  clear_values();
  added_ticks_.clear();
  changed_ticks_.clear();
  chunk_states_.clear();
  chunk_added_max_.clear();
  chunk_changed_max_.clear();
}

void ColumnTicks::flush_chunk_ticks(std::size_t chunk, Tick now) {
  vesk::check_index(chunk, chunk_states_.size());
  ChunkState& state = chunk_states_[chunk];
  if (state.pending != 1) return;
  const std::size_t end = std::min(chunk * CHUNK_ROWS + CHUNK_ROWS, changed_ticks_.size());
  for (std::size_t row = chunk * CHUNK_ROWS; row < end; ++row) {
    changed_ticks_[row] = newer_tick(state.tick, changed_ticks_[row], now);
  }
  state.pending = 0;
}

Tick ColumnTicks::changed_tick_at(std::size_t row, Tick now) const {
  vesk::check_index(row, changed_ticks_.size());
  vesk::check_index(row / CHUNK_ROWS, chunk_states_.size());
  const ChunkState& state = chunk_states_[row / CHUNK_ROWS];
  const Tick own = changed_ticks_[row];
  return state.pending == 1 ? newer_tick(state.tick, own, now) : own;
}

void ColumnTicks::set_chunk_state_for_testing(std::size_t chunk, ChunkState state) {
  vesk::check_index(chunk, chunk_states_.size());
  chunk_states_[chunk] = state;
  if (state.pending == 1) pending_ = 1;
}

void ColumnTicks::push_ticks(Tick added, Tick changed, Tick now) {
  const std::size_t row = added_ticks_.size();
  if (row % CHUNK_ROWS != 0) {
    // A pending mark of the chunk must not spread to the new row.
    flush_chunk_ticks(row / CHUNK_ROWS, now);
  } else {
    chunk_states_.push_back({});
  }
  ChunkTicks::note(chunk_added_max_, row, added, now);
  ChunkTicks::note(chunk_changed_max_, row, now, now);
  added_ticks_.push_back(added);
  changed_ticks_.push_back(changed);
}

void ColumnTicks::take_ticks(std::size_t row, Tick now) {
  const std::size_t rows = added_ticks_.size();
  if (row >= rows) vesk::swap_remove_out_of_bounds(row, rows);
  const std::size_t last = rows - 1;
  if (row != last) {
    const Tick added = added_ticks_[last];
    const Tick changed = changed_tick_at(last, now);
    changed_ticks_[last] = changed;
    // The destination chunk is materialised first, so its pending mark cannot later override the
    // row moved into it.
    const std::size_t chunk = row / CHUNK_ROWS;
    flush_chunk_ticks(chunk, now);
    chunk_added_max_[chunk] = newer_tick(added, chunk_added_max_[chunk], now);
    chunk_changed_max_[chunk] = newer_tick(changed, chunk_changed_max_[chunk], now);
    added_ticks_[row] = added;
    changed_ticks_[row] = changed;
  }
  added_ticks_.pop_back();
  changed_ticks_.pop_back();
  const std::size_t chunks = chunk_count(last);
  if (chunk_states_.size() > chunks) chunk_states_.resize(chunks);
  if (chunk_added_max_.size() > chunks) chunk_added_max_.resize(chunks);
  if (chunk_changed_max_.size() > chunks) chunk_changed_max_.resize(chunks);
}

void ColumnTicks::set_changed_tick(std::size_t row, Tick tick) {
  vesk::check_index(row, changed_ticks_.size());
  changed_ticks_[row] = tick;
  chunk_changed_max_[row / CHUNK_ROWS] = tick;
}

ColumnTicks::MovedTicks ColumnTicks::begin_move(std::size_t row, const ErasedColumn& destination,
                                                std::string_view value_name, Tick now) {
  if (destination.type_id() != type_id()) column_mismatch(value_name);
  vesk::check_index(row, added_ticks_.size());
  const MovedTicks ticks{added_ticks_[row], changed_tick_at(row, now)};
  take_ticks(row, now);
  return ticks;
}

void ZstColumn::swap_remove(std::size_t row, Tick now) {
  take_ticks(row, now);
  --rows_;
}

void ZstColumn::move_row(std::size_t row, ErasedColumn& destination, Tick now) {
  const MovedTicks ticks = begin_move(row, destination, value_name_, now);
  --rows_;
  static_cast<ZstColumn&>(destination).push_row(ticks.added, ticks.changed, now);
}

ErasedRef ZstColumn::get(std::size_t row) const {
  vesk::check_index(row, rows_);
  return {instance_, value_type_};
}

void ZstColumn::push_row(Tick added, Tick changed, Tick now) {
  if (rows_ == SIZE_MAX) vesk::capacity_overflow();
  push_ticks(added, changed, now);
  ++rows_;
}

}  // namespace vesk_ecs
