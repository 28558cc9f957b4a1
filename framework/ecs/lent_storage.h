#pragma once
// Storage the executor lends to the systems of a running batch, and the queues through which it
// comes back. Every step ends with everything returned (World::return_lent).
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/base/type_identity.h"
#include "framework/ecs/column.h"
#include "framework/ecs/erased_value.h"
#include "framework/ecs/fragments.h"
#include "framework/ecs/key_hash.h"
#include "framework/ecs/tick.h"

namespace vesk_ecs {

struct ResourceEntry {
  ErasedValue value;
  // The full type name, for diagnostics.
  std::string_view type_name;
  // The change tick when the value was inserted.
  Tick changed_tick = 0;
};

// A resource moved out of the resource map while systems of a batch use it.
struct ResourceSlot {
  vesk::TypeIdentity type;
  ResourceEntry entry;
  std::uint8_t use_state = 0;
};

// Lent-column addresses: the low 16 bits are a tag.
inline constexpr std::uint64_t kLentEndTag = 2;
inline constexpr std::uint32_t kColumnInPlace = 0xFFFFFFFF;

// A column of a sparse set: bit 0 set, the fragment id in bits 32 to 63.
constexpr std::uint64_t lent_sparse_address(FragmentId fragment) { return (std::uint64_t{fragment} << 32) | 1; }
// A column of an archetype: the archetype in bits 32 to 63, the column position in bits 16 to 31.
constexpr std::uint64_t lent_column_address(std::uint32_t archetype, std::uint16_t position) {
  return (std::uint64_t{archetype} << 32) | (std::uint64_t{position} << 16);
}

struct CheckoutState {
  std::vector<ResourceSlot> resource_slots;
  // Walked pairwise: the address each returned column goes back to.
  std::vector<std::uint64_t> lent_addresses;
  std::vector<std::unique_ptr<ErasedColumn>> returned_storage;
  // Per archetype, per column position: the slot of a lent column, kColumnInPlace when it is home.
  std::vector<std::vector<std::uint32_t>> column_checkout;
  // Fragment id -> slot index of a lent sparse-set column.
  std::unordered_map<FragmentId, std::uint64_t, U64KeyHash> sparse_checkout;
  // Systems' boxed state coming back, by the state's type.
  std::vector<std::pair<vesk::TypeIdentity, ErasedValue>> boxed_returns;
};

}  // namespace vesk_ecs
