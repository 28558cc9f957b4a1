#pragma once
// The entity table: hands out generational ids, records where each live entity's row is, and
// recycles the indices of despawned entities under a new generation so stale ids stay dead.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/base/standard_failures.h"
#include "framework/base/vector_index.h"

namespace vesk_ecs {

struct EntityId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  friend bool operator==(const EntityId&, const EntityId&) = default;
};

// "EntityId { index: 3, generation: 1 }"
std::string to_string(EntityId id);
std::ostream& operator<<(std::ostream& out, EntityId id);

inline constexpr std::uint32_t kFreeSlot = 0xFFFFFFFF;

struct EntitySlot {
  std::uint32_t archetype = kFreeSlot;
  std::uint32_t row = kFreeSlot;
  // Of the current holder of the index, or of the next one while the slot is free.
  std::uint32_t generation = 0;
  bool is_free() const { return archetype == kFreeSlot && row == kFreeSlot; }
  friend bool operator==(const EntitySlot&, const EntitySlot&) = default;
};

// Stops with "entity index space exhausted" when a table of `slots` entries cannot grow: the
// largest index ever handed out is 0xFFFFFFFE.
void check_entity_index_space(std::size_t slots);

class Entities {
 public:
  const std::vector<EntitySlot>& slots() const { return slots_; }
  const std::vector<std::uint32_t>& free_stack() const { return free_; }
  // Ids handed out ahead of placement: free-stack positions from the cursor to the top, and for a
  // negative cursor -k the next k indices beyond the table. Equal to the free-stack length when
  // nothing is reserved.
  std::int64_t reserve_cursor() const { return reserve_cursor_; }
  std::uint64_t live_count() const { return live_count_; }

  // Hands out an id; the caller places the entity and then writes its location. Until then the id
  // is not alive.
  EntityId alloc();
  // A location for an index beyond the table is a programming error and stops.
  // Inline, with is_alive and the common case of flush_reserved: every structural change runs them.
  [[gnu::always_inline]] void set_location(std::uint32_t index, std::uint32_t archetype, std::uint32_t row) {
    if (!holds_slot(index)) [[unlikely]] vesk::index_out_of_bounds(index, slots_.size());
    slots_[index].archetype = archetype;
    slots_[index].row = row;
  }
  // set_location for a slot of this table that the caller holds (from live_slot or slots()): no
  // second lookup and no index check.
  void set_location(const EntitySlot& slot, std::uint32_t archetype, std::uint32_t row) {
    // The table owns the slot; it hands it out read-only so that only it writes locations.
    EntitySlot& held = const_cast<EntitySlot&>(slot);
    held.archetype = archetype;
    held.row = row;
  }
  bool is_alive(EntityId id) const { return live_slot(id) != nullptr; }
  // The slot of a live entity, or none: a structural change asks once and reads its location there.
  [[gnu::always_inline]] const EntitySlot* live_slot(EntityId id) const {
    if (!holds_slot(id.index)) return nullptr;
    const EntitySlot& slot = slots_[id.index];
    return slot.generation == id.generation && !slot.is_free() ? &slot : nullptr;
  }
  // After the entity's row is gone: the index is recycled under the next generation.
  void free(std::uint32_t index);
  // Places every reserved id in the empty archetype, whose entity list is `empty_archetype_entities`.
  void flush_reserved(std::vector<EntityId>& empty_archetype_entities) {
    if (has_reserved()) place_reserved(empty_archetype_entities);
  }
  // Whether ids were reserved since the last flush.
  bool has_reserved() const { return reserve_cursor_ != static_cast<std::int64_t>(free_.size()); }

  void set_generation_for_testing(std::uint32_t index, std::uint32_t generation);
  void set_reserve_cursor_for_testing(std::int64_t cursor) { reserve_cursor_ = cursor; }

 private:
  // Every structural change checks its index twice: by byte offset (vesk::holds_index). Forced
  // inline: left to itself the compiler sometimes makes it a call from the structural changes.
  [[gnu::always_inline]] bool holds_slot(std::uint32_t index) const { return vesk::holds_index(slots_, index); }
  void place_reserved(std::vector<EntityId>& empty_archetype_entities);

  std::vector<EntitySlot> slots_;
  std::vector<std::uint32_t> free_;
  std::int64_t reserve_cursor_ = 0;
  std::uint64_t live_count_ = 0;
};

inline EntityId alloc_entity(Entities& entities) { return entities.alloc(); }

}  // namespace vesk_ecs
