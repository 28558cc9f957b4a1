#pragma once
// The per-type objects a world keeps for the types its deferred work touches (a type's queued
// events, its bookkeeping between updates): each entry is told when an update starts, before
// anything else of the update runs, so it can roll over what belonged to the last one.
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "framework/base/type_identity.h"

namespace vesk_ecs {

class TypeRegistryEntry {
 public:
  virtual ~TypeRegistryEntry() = default;
  virtual void frame_start() = 0;
};

class TypeRegistry {
 public:
  // The entry of `type`, made by `make` the first time the type is seen.
  TypeRegistryEntry& entry(vesk::TypeIdentity type, const std::function<std::unique_ptr<TypeRegistryEntry>()>& make) {
    if (TypeRegistryEntry* found = find(type)) return *found;
    entries_.emplace_back(type, make());
    return *entries_.back().second;
  }
  TypeRegistryEntry* find(vesk::TypeIdentity type) {
    for (auto& [key, value] : entries_) {
      if (key == type) return value.get();
    }
    return nullptr;
  }
  std::size_t size() const { return entries_.size(); }

  // Every entry's frame start, in the order the types were first seen.
  void frame_start() {
    for (auto& [key, value] : entries_) value->frame_start();
  }

 private:
  // A handful of types per world: a list beats a hash map at that size and keeps the order.
  std::vector<std::pair<vesk::TypeIdentity, std::unique_ptr<TypeRegistryEntry>>> entries_;
};

}  // namespace vesk_ecs
