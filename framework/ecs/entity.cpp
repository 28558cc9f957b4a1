/*
 * Moves entity indices between the slot table and a stack of freed ones. alloc pops the stack
 * before it grows the table, free pushes onto it, and place_reserved turns ids promised through
 * the reserve cursor into rows. alloc and free both end by setting the cursor to the stack's
 * length, which means nothing is reserved, so outstanding reservations have to be flushed before
 * either runs.
 */
#include "framework/ecs/entity.h"

#include <fmt/format.h>

#include <algorithm>

#include "framework/base/fatal.h"
#include "framework/base/standard_failures.h"

namespace vesk_ecs {

std::string to_string(EntityId id) {
  return fmt::format("EntityId {{ index: {}, generation: {} }}", id.index, id.generation);
}

std::ostream& operator<<(std::ostream& out, EntityId id) { return out << to_string(id); }

void check_entity_index_space(std::size_t slots) {
  // The table's length becomes the next index, so this bound also keeps the callers' casts to 32
  // bits lossless.
  if (slots >= 0xFFFFFFFFu) vesk::fatal("entity index space exhausted");
}

EntityId Entities::alloc() {
  ++live_count_;
  if (!free_.empty()) {
    const std::uint32_t index = free_.back();
    free_.pop_back();
    reserve_cursor_ = static_cast<std::int64_t>(free_.size());
    // The slot keeps its free marker until the caller writes the location.
    return {index, slots_[index].generation};
  }
  const std::size_t index = slots_.size();
  check_entity_index_space(index);
  slots_.push_back({});
  reserve_cursor_ = static_cast<std::int64_t>(free_.size());
  return {static_cast<std::uint32_t>(index), 0};
}

void Entities::free(std::uint32_t index) {
  vesk::check_index(index, slots_.size());
  EntitySlot& slot = slots_[index];
  // Freeing index 3 at generation 0 kills EntityId{3, 0} at once, and the next alloc returns {3,
  // 1}.
  ++slot.generation;  // wraps from 0xFFFFFFFF to 0
  slot.archetype = kFreeSlot;
  slot.row = kFreeSlot;
  free_.push_back(index);
  reserve_cursor_ = static_cast<std::int64_t>(free_.size());
  --live_count_;
}

void Entities::place_reserved(std::vector<EntityId>& empty_archetype_entities) {
  const std::int64_t cursor = reserve_cursor_;
  // With five freed indices, a cursor of 2 keeps positions 0 and 1 and places 4, 3 and 2; a cursor
  // of -2 places all five and then adds two new slots.
  const std::size_t kept = static_cast<std::size_t>(std::max<std::int64_t>(cursor, 0));
  // The reserved stack entries, topmost first.
  for (std::size_t position = free_.size(); position > kept; --position) {
    const std::uint32_t index = free_[position - 1];
    const auto row = static_cast<std::uint32_t>(empty_archetype_entities.size());
    empty_archetype_entities.push_back({index, slots_[index].generation});
    slots_[index].archetype = 0;
    slots_[index].row = row;
    ++live_count_;
  }
  free_.resize(kept);
  for (std::int64_t i = 0; i < -cursor; ++i) {
    const std::size_t index = slots_.size();
    check_entity_index_space(index);
    const auto row = static_cast<std::uint32_t>(empty_archetype_entities.size());
    empty_archetype_entities.push_back({static_cast<std::uint32_t>(index), 0});
    slots_.push_back({0, row, 0});
    ++live_count_;
  }
  reserve_cursor_ = static_cast<std::int64_t>(free_.size());
}

void Entities::set_generation_for_testing(std::uint32_t index, std::uint32_t generation) {
  vesk::check_index(index, slots_.size());
  slots_[index].generation = generation;
}

}  // namespace vesk_ecs
