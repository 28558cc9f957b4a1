#pragma once
// Building documents and reading plans in the scene tests.
#include <string_view>

#include "framework/ecs/relation.h"
#include "framework/ecs/world.h"
#include "framework/json/json.h"
#include "framework/scene/document.h"

namespace scene_test {

inline vesk_json::JsonValue json(std::string_view text) {
  auto tree = vesk_json::parse_tree(text);
  if (!tree) vesk::fatal("scene test: bad JSON text");
  return std::move(*tree);
}

// The parent the entity's ChildOf pairs name, when it has exactly one.
inline std::optional<std::uint32_t> parent_index_of(const vesk_ecs::World& world, vesk_ecs::EntityId child) {
  const auto child_of = world.fragment_id<vesk_ecs::relation::ChildOf>();
  if (!child_of || !world.entities().is_alive(child)) return std::nullopt;
  const auto& slot = world.entities().slots()[child.index];
  std::optional<std::uint32_t> parent;
  int pairs = 0;
  for (const std::uint64_t entry : world.archetypes()[vesk_ecs::ArchetypeId{slot.archetype}].signature) {
    if (vesk_ecs::is_pair(entry) && vesk_ecs::pair_kind(entry) == *child_of) {
      parent = vesk_ecs::pair_target(entry);
      ++pairs;
    }
  }
  return pairs == 1 ? parent : std::nullopt;
}

}  // namespace scene_test
