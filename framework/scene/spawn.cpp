/*
 * Turns a finished plan into entities. The entities are created first, so that any plan index
 * already has an id; a second pass then sets parents and inserts names, markers and components,
 * and the result lists roots and paths by entity. spawn_document plans first and leaves the world
 * untouched if that fails.
 */
#include "framework/scene/spawn.h"

#include <utility>

#include "framework/base/fatal.h"
#include "framework/base/standard_failures.h"
#include "framework/scene/planning.h"

namespace vesk_scene::plan {

// The reference carries a plan index in its index field; its generation is ignored. With spawned =
// {9, 1}, {4, 2}, the reference {1, 0} gives {4, 2}.
vesk_ecs::EntityId map_plan_index_to_entity(std::span<const vesk_ecs::EntityId> spawned, vesk_ecs::EntityId reference) {
  vesk::check_index(reference.index, spawned.size());
  return spawned[reference.index];
}

SpawnedScene spawn_plan(vesk_ecs::World& world, ScenePlan plan) {
  const std::size_t count = plan.entities.size();
  std::vector<vesk_ecs::EntityId> ids;
  ids.reserve(count);
  // Into the empty archetype, without hooks: nothing moves until its first fragment arrives.
  for (std::size_t i = 0; i < count; ++i) ids.push_back(world.spawn());

  // Built once the id list is complete, since a component may refer to an entity later in the
  // plan.
  PlanIndexToEntityMapper mapper(ids);
  for (std::size_t i = 0; i < count; ++i) {
    PlannedEntity& planned = plan.entities[i];
    const vesk_ecs::EntityId entity = ids[i];
    if (planned.parent) {
      vesk::check_index(*planned.parent, count);
      if (auto parented = world.set_parent(entity, ids[*planned.parent]); !parented) {
        vesk::fatal("planned parents are spawned: " + vesk_ecs::to_string(parented.error()));
      }
    }
    // A hook of an earlier insert may have despawned the entity: the world then drops the value.
    if (planned.name) (void)world.insert(entity, registry::Name{std::move(*planned.name)});
    (void)world.insert(entity, SceneEntity{std::move(planned.source), planned.node_id});
    for (auto& [key, component] : planned.components) {
      // Has to come before the insert, which gives the component away. Otherwise plan indices
      // would reach the world as if they were entity ids.
      component->remap_entities(mapper);
      registry::insert_planned(std::move(component), world, entity);
    }
  }

  SpawnedScene spawned;
  spawned.roots.reserve(plan.roots.size());
  for (const std::uint32_t root : plan.roots) {
    vesk::check_index(root, count);
    spawned.roots.push_back(ids[root]);
  }
  spawned.by_path.reserve(plan.node_paths.size());
  // The plan is spent: its paths move over as they are.
  while (!plan.node_paths.empty()) {
    // Extracting the node makes its key movable, so the path is not copied. It also shrinks the
    // map, which ends the loop.
    auto entry = plan.node_paths.extract(plan.node_paths.begin());
    vesk::check_index(entry.mapped(), count);
    spawned.by_path.emplace(std::move(entry.key()), ids[entry.mapped()]);
  }
  return spawned;
}

std::expected<SpawnedScene, ScenePlanError> spawn_document(vesk_ecs::World& world,
                                                           const registry::ComponentRegistry& registry,
                                                           const document::SceneDocument& document,
                                                           const document::PrefabTable& prefabs) {
  auto plan = plan_document(registry, document, prefabs);
  if (!plan) return std::unexpected(std::move(plan.error()));
  return spawn_plan(world, std::move(*plan));
}

// Looks up a path of one id, so it finds top-level nodes. A node inside a prefab instance is
// stored under its longer path and gives nullopt here.
std::optional<vesk_ecs::EntityId> entity_for_node(const NodePathMap<vesk_ecs::EntityId>& by_path,
                                                  std::uint32_t node) {
  const auto found = by_path.find(NodePath{node});
  if (found == by_path.end()) return std::nullopt;
  return found->second;
}

}  // namespace vesk_scene::plan
