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

void ColumnTicks::apply_chunk_mark(std::size_t chunk, Tick now) {
  ChunkState& state = chunk_states_[chunk];
  const std::size_t end = std::min(chunk * CHUNK_ROWS + CHUNK_ROWS, changed_ticks_.size());
  for (std::size_t row = chunk * CHUNK_ROWS; row < end; ++row) {
    changed_ticks_[row] = newer_tick(state.tick, changed_ticks_[row], now);
  }
  state.pending = 0;
}

void ColumnTicks::set_chunk_state_for_testing(std::size_t chunk, ChunkState state) {
  vesk::check_index(chunk, chunk_states_.size());
  chunk_states_[chunk] = state;
  if (state.pending == 1) pending_ = 1;
}

void ColumnTicks::cut_chunks(std::size_t rows) {
  const std::size_t chunks = chunk_count(rows);
  if (chunk_states_.size() > chunks) chunk_states_.resize(chunks);
  if (chunk_added_max_.size() > chunks) chunk_added_max_.resize(chunks);
  if (chunk_changed_max_.size() > chunks) chunk_changed_max_.resize(chunks);
}

void ZstColumn::swap_remove(std::size_t row, Tick now) {
  take_ticks(row, now);
  --rows_;
}

void ZstColumn::move_row(std::size_t row, ErasedColumn& destination, Tick now) {
  if (destination.type_id() != column_type_) column_mismatch(value_name_);
  vesk::check_index(row, len());
  auto& to = static_cast<ZstColumn&>(destination);
  if (to.rows_ == SIZE_MAX) vesk::capacity_overflow();
  move_ticks(row, to, now);
  ++to.rows_;
  --rows_;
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
