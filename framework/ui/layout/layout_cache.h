#pragma once
// The caches of one layout pass. Each is a hash map behind its own single-threaded borrow flag
// (readers counted, one writer marked; a conflicting borrow stops the program) and hashes its keys
// with its own randomly keyed SipHash-1-3. A cache lives exactly as long as the pass's LayoutCache.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

#include "framework/ui/element/element.h"
#include "framework/ui/guarded.h"
#include "framework/ui/layout/layout_constraint.h"
#include "framework/ui/layout/layout_node.h"
#include "framework/ui/style/style.h"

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

// Which element, laid out with which style under which theme, constraint and direction. The
// element, the style and the theme compare by identity. The entry also holds counted references to
// the style and the theme: passes free style copies mid-pass, and an address freed and reused while
// the entry lives would otherwise make a different style look like a hit. Elements do not move
// while a pass runs, so the element is held by address only.
struct LayoutCacheKey {
  const Element* element = nullptr;
  Style style;
  ThemeHandle theme;
  LayoutConstraint constraint;  // the caller's, compared bit for bit
  bool rtl = false;

  bool operator==(const LayoutCacheKey& other) const;
};

// SipHash-1-3 over the element, style and theme identities (u64 each), the direction flag (u8),
// then the constraint as a length-prefixed array: 4 as a machine word and its 16 bytes.
std::uint64_t layout_cache_key_hash(std::uint64_t k0, std::uint64_t k1, const LayoutCacheKey& key);

struct LayoutCacheKeyHash {
  std::uint64_t operator()(std::uint64_t k0, std::uint64_t k1, const LayoutCacheKey& key) const {
    return layout_cache_key_hash(k0, k1, key);
  }
};

using NodeCache = KeyedPassCache<LayoutCacheKey, LayoutNode, LayoutCacheKeyHash>;

// The layout context of one pass, lent to every call below the root it was made for.
struct LayoutCache {
  NodeCache nodes;
};

}  // namespace vesk_ui
