#pragma once
// Relations: zero-sized fragment types stored as (kind, target) pairs in archetype signatures, and
// the cleanup policy that decides what despawning a target does to the pairs that name it.
#include <cstdint>
#include <vector>

#include "framework/base/type_identity.h"
#include "framework/ecs/archetype.h"
#include "framework/ecs/fragments.h"

namespace vesk_ecs {

// What despawning a relation's target does to the entities holding a pair that names it.
enum class CleanupPolicy : std::uint8_t {
  // Remove the pair; the holders stay alive. Also what an unset policy (255) means.
  remove_relation = 0,
  // Despawn the holders, and clean up after them in turn.
  despawn_holders = 1,
  // Refuse the despawn: the program stops.
  refuse = 2,
};

// Walks up a relation (depth, ancestors) stop after this many hops, so that a cycle cannot hang them.
inline constexpr std::uint32_t kRelationHopLimit = 4096;

// Stored 255 reads as remove_relation.
CleanupPolicy cleanup_policy(const FragmentInfo& info);

struct RelationEntry {
  std::uint64_t pair;
  CleanupPolicy policy;
  friend bool operator==(const RelationEntry&, const RelationEntry&) = default;
};

// The concrete pairs of `archetype` targeting `target`, in signature order, with their policies.
std::vector<RelationEntry> relations_targeting(const Archetypes& archetypes, const Fragments& fragments,
                                               ArchetypeId archetype, std::uint32_t target);

// Registers relation R (or finds it) and sets its cleanup policy, on every call.
template <class R>
FragmentId register_relation(Fragments& fragments, CleanupPolicy policy) {
  static_assert(std::is_empty_v<R>, "relation pairs carry no value");
  const FragmentId id = register_fragment<R>(fragments);
  fragments.infos[id].cleanup_policy = static_cast<std::uint8_t>(policy);
  return id;
}

namespace relation {

// A child's pair naming its parent: despawning a parent despawns its whole subtree.
struct ChildOf {};

}  // namespace relation
}  // namespace vesk_ecs

template <>
struct vesk::TypeName<vesk_ecs::relation::ChildOf> : vesk::NamedAs<"vesk_ecs::relation::ChildOf"> {};

namespace vesk_ecs {

// Registers ChildOf and sets its policy to despawn_holders, on every call.
inline FragmentId register_child_of(Fragments& fragments) {
  return register_relation<relation::ChildOf>(fragments, CleanupPolicy::despawn_holders);
}

}  // namespace vesk_ecs
