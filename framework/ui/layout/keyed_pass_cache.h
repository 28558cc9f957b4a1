#pragma once
// A hash map of one layout pass behind its own single-threaded borrow flag (readers counted, one
// writer marked; a conflicting borrow stops the program), hashing its keys with its own randomly
// keyed SipHash-1-3.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

#include "framework/ui/guarded.h"

namespace vesk_ui {

// Fresh random SipHash keys for one map.
struct CacheHashKeys {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
  static CacheHashKeys random();
};

// A map whose hasher calls `Hash::operator()(k0, k1, key)` with the map's own keys.
template <class Key, class Value, class Hash>
class KeyedPassCache {
 public:
  KeyedPassCache() : map_(Map(0, Hasher{CacheHashKeys::random()})) {}

  // A copy of the stored value, under a shared borrow released before returning.
  template <class Copy>
  std::optional<Value> find_copy(const Key& key, Copy&& copy) const {
    const auto borrow = map_.borrow();
    const auto found = borrow->find(key);
    if (found == borrow->end()) return std::nullopt;
    return copy(found->second);
  }
  // Stores `value` under an exclusive borrow; an entry with an equal key is replaced and dropped.
  void insert(Key key, Value value) {
    const auto borrow = map_.borrow_mut();
    borrow->insert_or_assign(std::move(key), std::move(value));
  }
  std::size_t size() const { return map_.borrow()->size(); }
  // Calls `visit(key, value)` for every entry, in no particular order, under a shared borrow.
  template <class Visit>
  void for_each(Visit&& visit) const {
    const auto borrow = map_.borrow();
    for (const auto& [key, value] : *borrow) visit(key, value);
  }
  // The cell itself, for tests of the borrow rules.
  auto& cell_for_testing() { return map_; }

 private:
  struct Hasher {
    CacheHashKeys keys;
    std::size_t operator()(const Key& key) const { return static_cast<std::size_t>(Hash{}(keys.k0, keys.k1, key)); }
  };
  using Map = std::unordered_map<Key, Value, Hasher>;
  Guarded<Map> map_;
};

}  // namespace vesk_ui
