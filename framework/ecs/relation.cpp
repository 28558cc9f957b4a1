/*
 * Finds which pairs in an archetype's signature name a given target, and the cleanup policy of
 * each pair's relation kind.
 */
#include "framework/ecs/relation.h"

namespace vesk_ecs {

CleanupPolicy cleanup_policy(const FragmentInfo& info) {
  // Tested before the cast, because CleanupPolicy has no enumerator for 255.
  return info.cleanup_policy == 255 ? CleanupPolicy::remove_relation : static_cast<CleanupPolicy>(info.cleanup_policy);
}

std::vector<RelationEntry> relations_targeting(const Archetypes& archetypes, const Fragments& fragments,
                                               ArchetypeId archetype, std::uint32_t target) {
  std::vector<RelationEntry> found;
  for (const std::uint64_t entry : archetypes[archetype].signature) {
    // The wildcard test makes a search for kWildcardTarget itself find nothing.
    if (!is_pair(entry) || pair_target(entry) == kWildcardTarget || pair_target(entry) != target) continue;
    found.push_back({entry, cleanup_policy(fragments.infos.at(pair_kind(entry)))});
  }
  return found;
}

}  // namespace vesk_ecs
