#pragma once
// The fragment registry: every fragment type a world stores gets a dense FragmentId, in registration
// order, and a record of how to build its column. Types are looked up by their identity; their
// stable name across builds is the FNV-1a hash of the type name, so two types whose names hash
// equal cannot share a registry (images and state hashes could not tell them apart).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/base/type_identity.h"
#include "framework/ecs/column.h"
#include "framework/ecs/key_hash.h"

namespace vesk_ecs {

// 0 to 2147483646; 0x7FFFFFFF is never an id (it is the wildcard relation kind).
using FragmentId = std::uint32_t;

inline constexpr std::size_t kMaxFragmentTypes = 2147483647;

struct FragmentInfo {
  std::string_view type_name;
  std::unique_ptr<ErasedColumn> (*new_column)() = nullptr;
  std::uint64_t name_hash = 0;
  vesk::TypeIdentity type_key;
  // Left 0 by registration; the world keeps its own per-type state in them.
  std::array<std::uint64_t, 2> world_words{};
  // For relation kinds, what despawning a target does to the relations that name it; 255 is unset,
  // read as 0 (remove the relation).
  std::uint8_t cleanup_policy = 255;
};

// The identity map hashes the identity's second word, which is unique per type in the process.
struct TypeInstanceHash {
  std::size_t operator()(const vesk::TypeIdentity& id) const noexcept { return U64KeyHash{}(id.instance); }
};

struct Fragments {
  static constexpr FragmentId kNoFragment = 0xFFFFFFFF;
  // Type instances up to this bound also find their id by index, without hashing.
  static constexpr std::uint64_t kIndexedInstances = 65536;

  std::vector<FragmentInfo> infos;
  std::unordered_map<vesk::TypeIdentity, FragmentId, TypeInstanceHash> by_type;
  // An entry of by_instance: the id and the name hash of the identity registered under the
  // instance, whose other word is the entry's index.
  struct IndexedFragment {
    FragmentId id = kNoFragment;
    std::uint64_t name_hash = 0;
  };
  // The same map for small type instances (what type_identity hands out), indexed by instance;
  // kNoFragment where none is registered. Every structural change looks its fragment up, and with
  // the name hash beside the id, compares the whole identity without reading the fragment's record.
  std::vector<IndexedFragment> by_instance;

  // kNoFragment when the type is not registered. A plain id rather than an optional: the
  // optional's bytes, put together in memory and read back whole, stall the load behind them.
  [[gnu::always_inline]] FragmentId find(const vesk::TypeIdentity& identity) const {
    if (identity.instance < by_instance.size()) {
      const IndexedFragment& entry = by_instance[identity.instance];
      if (entry.id != kNoFragment && entry.name_hash == identity.name_hash) return entry.id;
    }
    const auto found = by_type.find(identity);
    return found == by_type.end() ? kNoFragment : found->second;
  }
};

// Stops with "more than 2147483647 fragment types" when `registered` types leave no id to hand out.
void check_fragment_capacity(std::size_t registered);

// The registration of a new type: the limit and name-hash checks, then the appended record.
FragmentId append_fragment(Fragments& fragments, FragmentInfo info);

template <class T>
inline constexpr std::uint64_t fragment_name_hash = vesk::fnv1a_64(vesk::TypeName<T>::name);

// Idempotent per type: a second call returns the first id and changes nothing. Inline: every
// insert asks it, and the registered case is one indexed read.
template <class T>
[[gnu::always_inline]] inline FragmentId register_fragment(Fragments& fragments) {
  const vesk::TypeIdentity& identity = identity_of<T>();
  if (const FragmentId found = fragments.find(identity); found != Fragments::kNoFragment) return found;
  return append_fragment(fragments, {vesk::TypeName<T>::name, &new_column<T>, fragment_name_hash<T>, identity});
}

}  // namespace vesk_ecs
