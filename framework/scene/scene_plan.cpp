/*
 * Hashes node paths for the plan's path-keyed maps and renders a ScenePlanError as one line of
 * debugging text. The two parts share no state. The text comes from a visit over the variant, and
 * the stream operator forwards to the same function, so both outputs read alike.
 */
#include "framework/scene/scene_plan.h"

#include <cstdint>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "framework/assets/server_hash.h"
#include "framework/base/hash.h"
#include "framework/base/overloaded.h"

namespace vesk_scene::plan {

// Ids go in at one fixed width and in path order, so {1, 0} and {0, 1} are different input. As the
// key changes from process to process, neither a hash nor a map's iteration order may be stored or
// compared between runs.
std::size_t NodePathHash::operator()(const NodePath& path) const noexcept {
  // Node ids come from document files: keyed SipHash, with a key drawn once per process, so a
  // document cannot be written to make its paths collide.
  static const vesk_assets::ServerHashKey key = vesk_assets::draw_server_hash_key();
  vesk::SipHash13 hash(key.key0, key.key1);
  for (const std::uint32_t id : path) hash.write_u32(id);
  return static_cast<std::size_t>(hash.finish());
}

namespace {

// The wrapper keeps a missing name apart from a node really called None: the first prints None,
// the second Some("None").
std::string optional_text(const std::optional<std::string>& text) {
  return text ? fmt::format("Some({:?})", *text) : std::string("None");
}

}  // namespace

// There is one handler per alternative and no generic fallback, so a new alternative in
// ScenePlanError does not compile until it gets its own text. Doubled braces print as single ones
// and {:?} quotes and escapes: source "a" with id 3 gives DuplicateNodeId { source: "a", id: 3 }.
std::string diagnostic_text(const ScenePlanError& error) {
  return std::visit(
      vesk::Overloaded{
          [](const DuplicateNodeId& e) { return fmt::format("DuplicateNodeId {{ source: {:?}, id: {} }}", e.source, e.node_id); },
          [](const MissingParent& e) { return fmt::format("MissingParent {{ source: {:?}, id: {} }}", e.source, e.node_id); },
          [](const ParentCycle& e) { return fmt::format("ParentCycle {{ source: {:?}, id: {} }}", e.source, e.node_id); },
          [](const UnregisteredComponent& e) {
            // The key list prints through fmt's range support as ["a", "b"], in the order the
            // vector holds.
            return fmt::format("UnregisteredComponent {{ source: {:?}, name: {}, id: {}, key: {:?}, registered: {} }}",
                               e.source, optional_text(e.node_name), e.node_id, e.key, e.registered_keys);
          },
          [](const InvalidComponent& e) {
            return fmt::format(
                "InvalidComponent {{ source: {:?}, name: {}, id: {}, key: {:?}, path: {:?}, message: {:?} }}", e.source,
                optional_text(e.node_name), e.node_id, e.key, e.error.path, e.error.message);
          },
          [](const PrefabNotRegistered& e) {
            return fmt::format("PrefabNotRegistered {{ source: {:?}, prefab: {:?}, message: {:?}, id: {} }}", e.source,
                               e.prefab, e.message, e.node_id);
          },
          [](const PrefabCycle& e) { return fmt::format("PrefabCycle {{ stack: {}, repeated: {:?} }}", e.stack, e.repeated); },
          [](const OverrideTargetMissing& e) {
            return fmt::format("OverrideTargetMissing {{ source: {:?}, target: {}, id: {} }}", e.source, e.target,
                               e.node_id);
          },
          [](const UnresolvedReference& e) {
            return fmt::format("UnresolvedReference {{ source: {:?}, key: {:?}, id: {}, referenced: {} }}", e.source,
                               e.key, e.node_id, e.referenced_node_id);
          },
      },
      error);
}

std::ostream& operator<<(std::ostream& out, const ScenePlanError& error) { return out << diagnostic_text(error); }

}  // namespace vesk_scene::plan
