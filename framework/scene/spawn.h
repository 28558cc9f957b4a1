#pragma once
// Spawning a plan into the world: every planned entity exists before any relation or component is
// set, so a child may come before its parent and a reference may name any entity of the plan.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "framework/ecs/world.h"
#include "framework/scene/component_registry.h"
#include "framework/scene/document.h"
#include "framework/scene/scene_plan.h"

namespace vesk_scene::plan {

struct SpawnedScene {
  // The entities of the plan's roots, in the plan's order.
  std::vector<vesk_ecs::EntityId> roots;
  // Node path (top document down through prefab instances) to the entity spawned for it.
  NodePathMap<vesk_ecs::EntityId> by_path;
};

// Consumes the plan. Each entity gets, in this order, its parent (no hooks), its Name, its
// SceneEntity and its components in key order, each remapped from plan indices to entities.
SpawnedScene spawn_plan(vesk_ecs::World& world, ScenePlan plan);

// Plans the document and spawns the plan; a planning error spawns nothing.
std::expected<SpawnedScene, ScenePlanError> spawn_document(vesk_ecs::World& world,
                                                           const registry::ComponentRegistry& registry,
                                                           const document::SceneDocument& document,
                                                           const document::PrefabTable& prefabs);

// The entity spawned for a plan index; an index past the plan stops the program.
vesk_ecs::EntityId map_plan_index_to_entity(std::span<const vesk_ecs::EntityId> spawned, vesk_ecs::EntityId reference);

class PlanIndexToEntityMapper final : public registry::EntityMapper {
 public:
  explicit PlanIndexToEntityMapper(std::span<const vesk_ecs::EntityId> spawned) : spawned_(spawned) {}
  vesk_ecs::EntityId operator()(vesk_ecs::EntityId reference) override {
    return map_plan_index_to_entity(spawned_, reference);
  }

 private:
  std::span<const vesk_ecs::EntityId> spawned_;
};

// The entity of a node of the top document (the one-element path [node]); a node that only a
// prefab instance holds is not found.
std::optional<vesk_ecs::EntityId> entity_for_node(const NodePathMap<vesk_ecs::EntityId>& by_path, std::uint32_t node);

}  // namespace vesk_scene::plan
