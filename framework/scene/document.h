#pragma once
// Scene documents: a tree of nodes as plain data, each with an id, an optional parent and name,
// its components as JSON values under their keys, and optionally a prefab document instantiated
// under it with overrides.
//
// The same records and operations under the other names they go by, so that no second set is made:
//
//   other name                    here
//   SceneDocument {source,        SceneDocument {source, nodes}
//     entities}
//   DocumentEntity {name,         SceneNode {name, prefab, overrides, parent, components, id}
//     instance, parent,
//     components, id}
//   PrefabInstance {prefab,       the pair prefab, overrides of SceneNode (no prefab: no instance)
//     overrides}
//   ComponentOverride {target,    PrefabOverride {target, key, value}
//     component, value}
//   PrefabRegistry                PrefabTable
//   ComponentCodecs               registry::ComponentRegistry
//   ComponentCodec (reader,       registry::ComponentRegistration (read, capture)
//     capture)
//   gltf_component_codecs         registry::build_component_registry
//   validate_transform            registry::check_transform (the same texts)
//   validate_scene_material       registry::check_material_component (the same texts)
//   ScenePlan {entities,          plan::ScenePlan {entities, instances, roots, node_paths}
//     id_maps, roots, paths}
//   PlannedEntity {parent, name,  plan::PlannedEntity {parent, name, source, instance,
//     source, id_map,               components, node_id}
//     components, id}
//   build_scene_plan              plan::plan_document
//   spawn_scene_document          plan::spawn_document
//   read_planned_component        plan::read_node_component
//   resolve_node_reference        plan::map_node_to_plan_index
//   PlanError                     plan::ScenePlanError, whose variants are:
//     ComponentRejected             InvalidComponent (path and message in its error)
//     DuplicateNode                 DuplicateNodeId
//     MissingParent                 MissingParent
//     ParentCycle                   ParentCycle
//     UnknownComponent              UnregisteredComponent
//     UnknownPrefab                 PrefabNotRegistered
//     PrefabCycle {names}           PrefabCycle {stack, repeated}: names = stack, then repeated
//     MissingOverrideTarget         OverrideTargetMissing
//     UnresolvedReference           UnresolvedReference
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/json/value.h"

namespace vesk_scene::document {

// Changes one node of a prefab instance: `target` is the path of node ids from the instance down
// to the node. Without a value the component is removed (for the key "name", the name cleared).
struct PrefabOverride {
  std::vector<std::uint32_t> target{};
  std::string key{};
  std::optional<vesk_json::JsonValue> value{};
};

struct SceneNode {
  std::optional<std::string> name{};
  std::optional<std::string> prefab{};
  std::vector<PrefabOverride> overrides{};
  std::optional<std::uint32_t> parent{};
  std::map<std::string, vesk_json::JsonValue, std::less<>> components{};
  std::uint32_t id = 0;
};

struct SceneDocument {
  std::string source{};
  std::vector<SceneNode> nodes{};
};

using PrefabTable = std::unordered_map<std::string, std::shared_ptr<const SceneDocument>>;

}  // namespace vesk_scene::document
