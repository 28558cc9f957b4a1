/*
 * Gives each new fragment type the next position in infos as its id and enters it in both lookup
 * tables. The limit and the name hash are checked before anything is modified.
 */
#include "framework/ecs/fragments.h"

#include <fmt/format.h>

#include "framework/base/fatal.h"

namespace vesk_ecs {

void check_fragment_capacity(std::size_t registered) {
  if (registered >= kMaxFragmentTypes) vesk::fatal(fmt::format("more than {} fragment types", kMaxFragmentTypes));
}

FragmentId append_fragment(Fragments& fragments, FragmentInfo info) {
  const std::size_t id = fragments.infos.size();
  check_fragment_capacity(id);
  for (const FragmentInfo& existing : fragments.infos) {
    if (existing.name_hash == info.name_hash) {
      vesk::fatal(fmt::format(
          "fragment types `{}` and `{}` have the same type-name hash; two versions of one crate define the same type "
          "name. Rename one: images and state hashes identify types by it",
          existing.type_name, info.type_name));
    }
  }
  const bool added = fragments.by_type.emplace(info.type_key, static_cast<FragmentId>(id)).second;
  // The indexed table mirrors by_type, so it is written only if the emplace took effect. Growing
  // it fills the gap with kNoFragment: instance 5 on an empty table makes six entries, the first
  // five unregistered.
  if (const std::uint64_t instance = info.type_key.instance; added && instance < Fragments::kIndexedInstances) {
    if (fragments.by_instance.size() <= instance) fragments.by_instance.resize(instance + 1);
    fragments.by_instance[instance] = {static_cast<FragmentId>(id), info.type_key.name_hash};
  }
  fragments.infos.push_back(std::move(info));
  return static_cast<FragmentId>(id);
}

}  // namespace vesk_ecs
