#pragma once
// The archetype an entity's slot records, read straight from the world's entity table.
#include <cstdint>

#include "framework/ecs/world.h"

namespace vesk_ecs::tests {

inline ArchetypeId archetype_of(const World& world, EntityId entity) {
  return {world.entities().slots()[entity.index].archetype};
}

// The bare index, as a query's matches hold it.
inline std::uint32_t archetype_index_of(const World& world, EntityId entity) {
  return archetype_of(world, entity).index;
}

}  // namespace vesk_ecs::tests
