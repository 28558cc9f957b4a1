/*
 * Turns a scene document and the prefabs it names into one flat list of planned entities, or the
 * first error met. plan_document drives it: instantiate_plan checks a document, appends its
 * entities, links parents and calls itself for prefab nodes, all on one shared plan; then the
 * roots are collected and references rewritten from node ids to plan indices. Each instantiated
 * document has its own id map in plan.instances, since node ids are unique only within a document,
 * while node_paths finds nodes across nesting for the overrides. Entities are only appended, so a
 * plan index stays good once given.
 */
#include "framework/scene/planning.h"

#include <fmt/format.h>

#include <unordered_map>
#include <utility>

#include "framework/base/fatal.h"

namespace vesk_scene::plan {

using document::PrefabTable;
using document::SceneDocument;
using document::SceneNode;
using registry::ComponentRegistry;
using registry::PlannedComponent;

namespace {

using ComponentResult = std::expected<std::unique_ptr<PlannedComponent>, ScenePlanError>;

ComponentResult read_registered_component(const ComponentRegistry& registry, std::string_view source,
                                          const SceneNode& node, std::string_view key,
                                          const vesk_json::JsonValue& value) {
  const auto found = registry.find(key);
  // An unknown key is an error of its own kind, which carries all registered keys so that the
  // report can show what would have been accepted.
  if (found == registry.end()) {
    UnregisteredComponent error{std::string(source), node.name, node.id, std::string(key), {}};
    error.registered_keys.reserve(registry.size());
    for (const auto& entry : registry) error.registered_keys.push_back(entry.first);
    return std::unexpected(std::move(error));
  }
  auto read = found->second.read(value);
  if (!read) {
    return std::unexpected(InvalidComponent{std::string(source), node.name, node.id, std::string(key),
                                            std::move(read.error())});
  }
  return std::move(*read);
}

// The prefix is copied rather than extended, so that siblings can build on the same one: prefix
// {3} with id 5 gives {3, 5}, and an empty prefix gives {5}.
NodePath child_path(const NodePath& prefix, std::uint32_t id) {
  NodePath path;
  path.reserve(prefix.size() + 1);
  path.insert(path.end(), prefix.begin(), prefix.end());
  path.push_back(id);
  return path;
}

// Every parent chain of the document ends at a parentless node. Chains already walked end well, so
// no node is walked twice and a long chain costs its length once.
std::expected<void, ScenePlanError> check_parent_chain(const SceneDocument& document, std::size_t start,
                                                       const std::unordered_map<std::uint32_t, std::size_t>& position,
                                                       std::vector<std::uint32_t>& walk_stamp,
                                                       std::vector<bool>& ends_well) {
  const std::vector<SceneNode>& nodes = document.nodes;
  // The stamp is start + 1 because walk_stamp is filled with 0, which has to mean "not visited";
  // the walk from node 0 stamps 1.
  const std::uint32_t walk = static_cast<std::uint32_t>(start) + 1;
  std::size_t current = start;
  while (!ends_well[current]) {
    // Meeting this walk's own stamp means the chain has returned to a node it already passed. The
    // error names the node the walk began at, which may merely lead into the cycle: with parents 1
    // -> 2 -> 3 -> 2 and a start at 1, it names 1.
    if (walk_stamp[current] == walk) return std::unexpected(ParentCycle{document.source, nodes[start].id});
    walk_stamp[current] = walk;
    if (!nodes[current].parent) break;
    const auto parent = position.find(*nodes[current].parent);
    if (parent == position.end()) return std::unexpected(MissingParent{document.source, nodes[current].id});
    current = parent->second;
  }
  // The second pass marks the chain just proven good and stops at the first node already marked.
  // With parents 3 -> 2 -> 1, the walk from 3 marks all three, and later walks from 2 and 1 end at
  // once. The lookup by at() can't miss, as the first pass found the same parents.
  for (std::size_t node = start; !ends_well[node];) {
    ends_well[node] = true;
    if (!nodes[node].parent) break;
    node = position.at(*nodes[node].parent);
  }
  return {};
}

// Rule 2's reading of one node: every component, then every override that carries a value. The
// components are dropped; only their errors matter here.
std::expected<void, ScenePlanError> check_node_values(const ComponentRegistry& registry, const SceneDocument& document,
                                                      const SceneNode& node) {
  for (const auto& [key, value] : node.components) {
    if (auto read = read_registered_component(registry, document.source, node, key, value); !read) {
      return std::unexpected(std::move(read.error()));
    }
  }
  // Overrides count only on a prefab node; step 5 of instantiate_plan skips the other nodes as
  // well.
  if (!node.prefab) return {};
  for (const document::PrefabOverride& change : node.overrides) {
    if (!change.value) continue;
    if (auto read = read_node_component(registry, document.source, node, change.key, *change.value); !read) {
      return std::unexpected(std::move(read.error()));
    }
  }
  return {};
}

std::expected<void, ScenePlanError> apply_override(ScenePlan& plan, const ComponentRegistry& registry,
                                                   const SceneDocument& document, const SceneNode& node,
                                                   const NodePath& prefab_path,
                                                   const document::PrefabOverride& change) {
  // A target is relative to the prefab instance: for prefab node 7 at the top and target {2, 4}
  // the lookup is {7, 2, 4}, which reaches into a nested prefab. An empty target finds the prefab
  // node itself.
  NodePath full = prefab_path;
  full.insert(full.end(), change.target.begin(), change.target.end());
  const auto target = plan.node_paths.find(full);
  if (target == plan.node_paths.end()) {
    return std::unexpected(OverrideTargetMissing{document.source, change.target, node.id});
  }
  PlannedEntity& entity = plan.entities[target->second];
  // An override without a value removes: it clears the name or erases the component. Removing
  // something the entity doesn't have is accepted silently, and the key isn't checked against the
  // registry.
  if (!change.value) {
    if (change.key == "name") {
      entity.name.reset();
    } else if (const auto found = entity.components.find(change.key); found != entity.components.end()) {
      entity.components.erase(found);
    }
    return {};
  }
  // check_node_values has read this value already but dropped the result, so it is read afresh to
  // get a component the entity can own.
  auto read = read_node_component(registry, document.source, node, change.key, *change.value);
  if (!read) return std::unexpected(std::move(read.error()));
  if (change.key == "name") {
    entity.name = *change.value->as_string();
  } else {
    entity.components.insert_or_assign(change.key, std::move(*read));
  }
  return {};
}

}  // namespace

std::expected<std::unique_ptr<PlannedComponent>, ScenePlanError> read_node_component(
    const ComponentRegistry& registry, std::string_view source, const SceneNode& node, std::string_view key,
    const vesk_json::JsonValue& value) {
  if (key == "name") {
    // Success with a null pointer, so a caller must test for the key "name" before storing or
    // using the result. apply_override does, since a null component in the entity's map would be
    // dereferenced when references are remapped.
    if (value.is_string()) return std::unique_ptr<PlannedComponent>{};
    return std::unexpected(InvalidComponent{std::string(source), node.name, node.id, "name",
                                            registry::ComponentJsonError{"$", "a name override is a string"}});
  }
  return read_registered_component(registry, source, node, key, value);
}

std::expected<std::shared_ptr<const SceneDocument>, std::string> find_prefab(const PrefabTable& prefabs,
                                                                            std::string_view name) {
  const auto found = prefabs.find(std::string(name));
  if (found == prefabs.end()) return std::unexpected(fmt::format("no prefab is registered under {}", name));
  return found->second;
}

registry::EntityId map_node_to_plan_index(const NodeIdMap& instance, std::optional<std::uint32_t>& first_unknown,
                                          registry::EntityId reference) {
  const auto found = instance.find(reference.index);
  if (found == instance.end()) {
    // A remap hook returns nothing, so an unknown id can't stop it midway. It is noted here and
    // plan_document looks at it after the hook has run.
    if (!first_unknown) first_unknown = reference.index;
    return reference;
  }
  return {found->second, 0};
}

// The steps build on each other: linking parents and opening prefabs look ids up without a failure
// path, relying on the checks of steps 1 and 2. An error leaves the plan partly filled, so the
// caller has to discard it, as plan_document does.
std::expected<std::uint32_t, ScenePlanError> instantiate_plan(ScenePlan& plan, const ComponentRegistry& registry,
                                                              const SceneDocument& document, const NodePath& prefix,
                                                              std::optional<std::uint32_t> parent,
                                                              const PrefabTable& prefabs,
                                                              std::vector<std::string>& prefab_stack) {
  const std::vector<SceneNode>& nodes = document.nodes;
  // 1. Unique ids.
  std::unordered_map<std::uint32_t, std::size_t> position;
  position.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!position.emplace(nodes[i].id, i).second) {
      return std::unexpected(DuplicateNodeId{document.source, nodes[i].id});
    }
  }
  // 2. Node by node: the parent chain, then the values.
  {
    std::vector<std::uint32_t> walk_stamp(nodes.size(), 0);
    std::vector<bool> ends_well(nodes.size(), false);
    // Both checks run per node, so document order decides which error is reported: a bad value in
    // the first node comes ahead of a missing parent in an unrelated second one.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (auto chain = check_parent_chain(document, i, position, walk_stamp, ends_well); !chain) {
        return std::unexpected(std::move(chain.error()));
      }
      if (auto values = check_node_values(registry, document, nodes[i]); !values) {
        return std::unexpected(std::move(values.error()));
      }
    }
  }
  // 3. The planned entities, with their components read again to be kept.
  const auto instance = static_cast<std::uint32_t>(plan.instances.size());
  // Nested instances append to plan.instances too, so this map is reached by its index each time
  // and no reference to it is held across the recursion.
  plan.instances.emplace_back().reserve(nodes.size());
  const auto source = std::make_shared<const std::string>(document.source);
  plan.entities.reserve(plan.entities.size() + nodes.size());
  for (const SceneNode& node : nodes) {
    // Every node starts with the outer parent, which is the prefab node's entity or none at the
    // top; step 4 replaces it for nodes that name a parent.
    PlannedEntity entity{parent, node.name, source, instance, {}, node.id};
    for (const auto& [key, value] : node.components) {
      auto read = read_registered_component(registry, document.source, node, key, value);
      if (!read) return std::unexpected(std::move(read.error()));
      entity.components.emplace(key, std::move(*read));
    }
    // Taken before the push, so it is the new entity's own place: with 4 entities planned, this
    // one gets index 4.
    const auto index = static_cast<std::uint32_t>(plan.entities.size());
    plan.entities.push_back(std::move(entity));
    plan.instances[instance].emplace(node.id, index);
    plan.node_paths.insert_or_assign(child_path(prefix, node.id), index);
  }
  // 4. Parents inside the document.
  for (const SceneNode& node : nodes) {
    // Linking waits until all nodes are in the map, because a parent may stand later in the
    // document than its child.
    if (node.parent) plan.entities[plan.instances[instance].at(node.id)].parent = plan.instances[instance].at(*node.parent);
  }
  // 5. Prefab instances, depth first, then their overrides.
  for (const SceneNode& node : nodes) {
    if (!node.prefab) continue;
    const std::string& name = *node.prefab;
    // Opening a prefab that is already open around this node would recurse without end. The stack
    // holds only the open ones, so two sibling nodes may use the same prefab.
    for (const std::string& open : prefab_stack) {
      if (open == name) return std::unexpected(PrefabCycle{prefab_stack, name});
    }
    auto prefab = find_prefab(prefabs, name);
    if (!prefab) return std::unexpected(PrefabNotRegistered{document.source, name, std::move(prefab.error()), node.id});
    const NodePath path = child_path(prefix, node.id);
    const std::uint32_t prefab_entity = plan.instances[instance].at(node.id);
    prefab_stack.push_back(name);
    auto nested = instantiate_plan(plan, registry, **prefab, path, prefab_entity, prefabs, prefab_stack);
    // Popped before the result is tested, so the stack is balanced on failure too.
    prefab_stack.pop_back();
    if (!nested) return std::unexpected(std::move(nested.error()));
    // The targets exist only after the nested call. Overrides inside the prefab were applied
    // during it, so an outer override of the same target and key wins.
    for (const document::PrefabOverride& change : node.overrides) {
      if (auto applied = apply_override(plan, registry, document, node, path, change); !applied) {
        return std::unexpected(std::move(applied.error()));
      }
    }
  }
  return instance;
}

std::vector<std::uint32_t> plan_roots(const ScenePlan& plan, const SceneDocument& document, std::uint32_t instance) {
  vesk::check_index(instance, plan.instances.size());
  const NodeIdMap& map = plan.instances[instance];
  std::vector<std::uint32_t> roots;
  for (const SceneNode& node : document.nodes) {
    if (node.parent) continue;
    const auto found = map.find(node.id);
    if (found == map.end()) vesk::fatal("no entry found for key");
    roots.push_back(found->second);
  }
  return roots;
}

std::expected<ScenePlan, ScenePlanError> plan_document(const ComponentRegistry& registry,
                                                       const SceneDocument& document, const PrefabTable& prefabs) {
  ScenePlan plan;
  std::vector<std::string> prefab_stack;
  auto top = instantiate_plan(plan, registry, document, {}, std::nullopt, prefabs, prefab_stack);
  if (!top) return std::unexpected(std::move(top.error()));
  plan.roots = plan_roots(plan, document, *top);
  // Remapping comes after all overrides, so that components they put in are mapped as well, and
  // each component once. References are looked up in the instance of the entity that holds them.
  for (PlannedEntity& entity : plan.entities) {
    for (auto& [key, component] : entity.components) {
      // A fresh mapper per component ties a noted unknown id to this key for the error.
      NodeToPlanIndexMapper mapper(plan.instances[entity.instance]);
      component->remap_entities(mapper);
      if (const auto unknown = mapper.first_unknown()) {
        return std::unexpected(UnresolvedReference{*entity.source, key, entity.node_id, *unknown});
      }
    }
  }
  return plan;
}

}  // namespace vesk_scene::plan
