// Signature::contains_term: signatures are sorted, so exact ids and one kind's pairs are found by
// binary search; only a wildcard kind needs a scan, since one target's pairs are not adjacent.
#include <algorithm>

#include "framework/ecs/archetype.h"

namespace vesk_ecs {

bool Signature::contains_term(std::span<const std::uint64_t> signature, std::uint64_t term) {
  if (!is_pair(term) || is_concrete_pair(term)) return std::binary_search(signature.begin(), signature.end(), term);
  const std::uint32_t kind = pair_kind(term);
  const std::uint32_t target = pair_target(term);
  if (kind != kWildcardKind) {
    const auto first = std::lower_bound(signature.begin(), signature.end(), pair_id(kind, 0));
    const auto last = std::lower_bound(signature.begin(), signature.end(), pair_id(kind, kWildcardTarget));
    return first != last;
  }
  return std::any_of(signature.begin(), signature.end(), [target](std::uint64_t id) {
    return is_pair(id) && (target == kWildcardTarget || pair_target(id) == target);
  });
}

}  // namespace vesk_ecs
