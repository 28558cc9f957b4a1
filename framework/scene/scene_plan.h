#pragma once
// A scene plan: a document (with its prefab instances expanded and overrides applied) checked in
// full and turned into entities-to-be, their parents and their components, with entity references
// rewritten from node ids to plan indices. Only a complete plan is ever spawned.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "framework/base/type_identity.h"
#include "framework/scene/component_json.h"
#include "framework/scene/planned_component.h"

namespace vesk_scene::plan {

// The ids of the prefab nodes above an instance, then the node's own id.
using NodePath = std::vector<std::uint32_t>;

struct NodePathHash {
  std::size_t operator()(const NodePath& path) const noexcept;
};

template <class V>
using NodePathMap = std::unordered_map<NodePath, V, NodePathHash>;

// Node id to plan index, for one document instance.
using NodeIdMap = std::unordered_map<std::uint32_t, std::uint32_t>;

// Marks an entity spawned from a plan: the source name of its document and its node id there.
struct SceneEntity {
  std::shared_ptr<const std::string> source;
  std::uint32_t node = 0;
};

struct PlannedEntity {
  std::optional<std::uint32_t> parent;
  std::optional<std::string> name;
  std::shared_ptr<const std::string> source;
  std::uint32_t instance = 0;
  std::map<std::string, std::unique_ptr<registry::PlannedComponent>, std::less<>> components;
  std::uint32_t node_id = 0;
};

struct ScenePlan {
  std::vector<PlannedEntity> entities;
  std::vector<NodeIdMap> instances;
  NodePathMap<std::uint32_t> node_paths;
  std::vector<std::uint32_t> roots;
};

struct DuplicateNodeId {
  std::string source;
  std::uint32_t node_id = 0;
  friend bool operator==(const DuplicateNodeId&, const DuplicateNodeId&) = default;
};
// Names the node whose parent id no node of its document has.
struct MissingParent {
  std::string source;
  std::uint32_t node_id = 0;
  friend bool operator==(const MissingParent&, const MissingParent&) = default;
};
// Names the node whose parent chain came back to a node it had passed.
struct ParentCycle {
  std::string source;
  std::uint32_t node_id = 0;
  friend bool operator==(const ParentCycle&, const ParentCycle&) = default;
};
struct UnregisteredComponent {
  std::string source;
  std::optional<std::string> node_name;
  std::uint32_t node_id = 0;
  std::string key;
  std::vector<std::string> registered_keys;  // in registry order
  friend bool operator==(const UnregisteredComponent&, const UnregisteredComponent&) = default;
};
struct InvalidComponent {
  std::string source;
  std::optional<std::string> node_name;
  std::uint32_t node_id = 0;
  std::string key;
  registry::ComponentJsonError error;
  friend bool operator==(const InvalidComponent&, const InvalidComponent&) = default;
};
struct PrefabNotRegistered {
  std::string source;
  std::string prefab;
  std::string message;
  std::uint32_t node_id = 0;
  friend bool operator==(const PrefabNotRegistered&, const PrefabNotRegistered&) = default;
};
// The prefabs being instantiated, outermost first, and the one met again inside them.
struct PrefabCycle {
  std::vector<std::string> stack;
  std::string repeated;
  friend bool operator==(const PrefabCycle&, const PrefabCycle&) = default;
};
struct OverrideTargetMissing {
  std::string source;
  std::vector<std::uint32_t> target;
  std::uint32_t node_id = 0;  // the prefab node
  friend bool operator==(const OverrideTargetMissing&, const OverrideTargetMissing&) = default;
};
struct UnresolvedReference {
  std::string source;
  std::string key;
  std::uint32_t node_id = 0;
  std::uint32_t referenced_node_id = 0;
  friend bool operator==(const UnresolvedReference&, const UnresolvedReference&) = default;
};

// A plan's refusal, as data: the callers keep the value itself and show no text for it.
using ScenePlanError = std::variant<DuplicateNodeId, MissingParent, ParentCycle, UnregisteredComponent,
                                    InvalidComponent, PrefabNotRegistered, PrefabCycle, OverrideTargetMissing,
                                    UnresolvedReference>;

// A debugging form of the error, for test failures and logs only.
std::string diagnostic_text(const ScenePlanError& error);
std::ostream& operator<<(std::ostream& out, const ScenePlanError& error);

}  // namespace vesk_scene::plan

template <>
struct vesk::TypeName<vesk_scene::plan::SceneEntity> : vesk::NamedAs<"vesk_scene::plan::SceneEntity"> {};
