/*
 * Finds resources for running systems, preferring a slot filled by a writer over the world's own
 * entry, and guards each slot with an atomic flag that is claimed before use and released
 * afterwards. It also rejects a system whose own parameters conflict.
 */
#include "framework/ecs/schedule/param.h"

#include <atomic>

#include "framework/ecs/unreachable.h"

namespace vesk_ecs {
namespace {

// Returns null when the type has no slot. The pointer is good only while the vector does not grow.
ResourceSlot* find_slot(std::vector<ResourceSlot>& slots, vesk::TypeIdentity type) {
  for (ResourceSlot& slot : slots) {
    if (slot.type == type) return &slot;
  }
  return nullptr;
}

}  // namespace

namespace schedule::param {

const ResourceEntry* shared_resource(const World& world, vesk::TypeIdentity type) {
  // The slots do not change while a batch runs: every take happens in the members' `prepare`.
  for (const ResourceSlot& slot : world.checkout().resource_slots) {
    if (slot.type == type) return &slot.entry;
  }
  return world.resource_entry(type);
}

ResourceSlot& claim_resource_slot(World& world, vesk::TypeIdentity type, std::string_view system,
                                  std::string_view type_name) {
  ResourceSlot* slot = find_slot(world.checkout().resource_slots, type);
  if (slot == nullptr) unreachable("prepare moved the resource into its slot");
  // The exchange tests and claims in one step: an old value of 0 means the slot was free, while 1
  // means another holder is still running.
  if (std::atomic_ref<std::uint8_t>(slot->use_state).exchange(1, std::memory_order_acq_rel) != 0) {
    vesk::fatal(fmt::format(
        "vesk: system `{}` found resource `{}` in use by another running system; the scheduler ran two systems that "
        "conflict on it",
        system, type_name));
  }
  return *slot;
}

void release_resource_slot(ResourceSlot& slot) {
  // Pairs with the acquire in the claim, so the next holder sees this one's writes to the
  // resource.
  std::atomic_ref<std::uint8_t>(slot.use_state).store(0, std::memory_order_release);
}

}  // namespace schedule::param

namespace detail {

// Called for the parameters in order, so the message names the later one of a conflicting pair.
void check_parameter(Access& accumulated, const Access& next, const std::string& type_name) {
  if (!Access::compatible(accumulated, next)) {
    vesk::fatal(fmt::format(
        "system parameter `{}` conflicts with another parameter of the same system; merge them into one query or "
        "resource",
        type_name));
  }
  Access::merge(accumulated, next);
}

}  // namespace detail
}  // namespace vesk_ecs
