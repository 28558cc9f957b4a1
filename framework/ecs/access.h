#pragma once
// Access keys and access records: what a query or a system parameter reads and writes. The
// scheduler decides from two records alone whether two systems may run at the same time, so the
// sets are sorted and their comparisons deterministic.
#include <array>
#include <compare>
#include <cstdint>
#include <set>
#include <variant>

#include "framework/ecs/fragments.h"

namespace vesk_ecs {

namespace access_key {
struct Fragment {
  FragmentId id = 0;
  friend auto operator<=>(const Fragment&, const Fragment&) = default;
};
// A relation kind named by a relation pair in a query's required or excluded ids.
struct Relation {
  std::uint32_t kind = 0;
  friend auto operator<=>(const Relation&, const Relation&) = default;
};
// The two words of a resource type's identity, first word first.
struct Resource {
  std::array<std::uint64_t, 2> type{};
  friend auto operator<=>(const Resource&, const Resource&) = default;
};
// A type key that a reader and a writer never share within one batch.
struct BatchSplit {
  std::array<std::uint64_t, 2> type{};
  friend auto operator<=>(const BatchSplit&, const BatchSplit&) = default;
};
struct WholeWorld {
  friend auto operator<=>(const WholeWorld&, const WholeWorld&) = default;
};
}  // namespace access_key

// The alternative's position is the key's kind and its first sort key; the variant compares the
// position first, then the payload.
using AccessKey = std::variant<access_key::Fragment, access_key::Relation, access_key::Resource,
                               access_key::BatchSplit, access_key::WholeWorld>;
using AccessSet = std::set<AccessKey>;

struct Access {
  AccessSet reads;
  AccessSet writes;

  // False when a key is written by both, or written by one and read by the other.
  static bool compatible(const Access& a, const Access& b);
  // Set union of the source's reads and writes into the target's.
  static void merge(Access& target, const Access& source);
  static bool contains(const AccessSet& keys, const AccessKey& key);
};

}  // namespace vesk_ecs
