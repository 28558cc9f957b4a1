#pragma once
// Planning a scene document: every rule is checked and every component read before the world is
// touched, and the first failing rule ends the planning with its error.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/json/value.h"
#include "framework/scene/component_registry.h"
#include "framework/scene/document.h"
#include "framework/scene/scene_plan.h"

namespace vesk_scene::plan {

// The plan of `document` with its prefab instances, references rewritten to plan indices.
std::expected<ScenePlan, ScenePlanError> plan_document(const registry::ComponentRegistry& registry,
                                                       const document::SceneDocument& document,
                                                       const document::PrefabTable& prefabs);

// Checks `document` and appends it to the plan as one instance (and, depth first, the instances of
// its prefab nodes). Its nodes' paths start with `prefix`; its parentless nodes get `parent`.
// `prefab_stack` holds the prefabs being instantiated around it. Returns the instance's index.
std::expected<std::uint32_t, ScenePlanError> instantiate_plan(ScenePlan& plan,
                                                              const registry::ComponentRegistry& registry,
                                                              const document::SceneDocument& document,
                                                              const NodePath& prefix,
                                                              std::optional<std::uint32_t> parent,
                                                              const document::PrefabTable& prefabs,
                                                              std::vector<std::string>& prefab_stack);

// The plan indices of the document's parentless nodes, in document order, from its instance map.
// A node missing from the map is a broken plan and stops the program.
std::vector<std::uint32_t> plan_roots(const ScenePlan& plan, const document::SceneDocument& document,
                                      std::uint32_t instance);

// One override value (or node component) of `node`: the key "name" takes a string and gives no
// component; any other key is read through its registration.
std::expected<std::unique_ptr<registry::PlannedComponent>, ScenePlanError> read_node_component(
    const registry::ComponentRegistry& registry, std::string_view source, const document::SceneNode& node,
    std::string_view key, const vesk_json::JsonValue& value);

// Another reference to the prefab registered under `name`, or "no prefab is registered under …".
std::expected<std::shared_ptr<const document::SceneDocument>, std::string> find_prefab(
    const document::PrefabTable& prefabs, std::string_view name);

// (plan index, 0) for a node id of the instance; an unknown id comes back unchanged, and the
// first one is noted in `first_unknown`.
registry::EntityId map_node_to_plan_index(const NodeIdMap& instance, std::optional<std::uint32_t>& first_unknown,
                                          registry::EntityId reference);

class NodeToPlanIndexMapper final : public registry::EntityMapper {
 public:
  explicit NodeToPlanIndexMapper(const NodeIdMap& instance) : instance_(instance) {}
  registry::EntityId operator()(registry::EntityId reference) override {
    return map_node_to_plan_index(instance_, first_unknown_, reference);
  }
  std::optional<std::uint32_t> first_unknown() const { return first_unknown_; }

 private:
  const NodeIdMap& instance_;
  std::optional<std::uint32_t> first_unknown_;
};

}  // namespace vesk_scene::plan
