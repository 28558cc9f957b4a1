#pragma once
// A hash map of one layout pass behind its own single-threaded borrow flag (readers counted, one
// writer marked; a conflicting borrow stops the program), hashing its keys with its own random
// keys (SipHash-1-3, or the word hash below for keys of a few words).
//
// A pass stores an entry for every node it lays out and never removes one, so the map is flat:
// the entries sit in a few chunks in the order they were first stored, and an open-addressed table
// of positions (a PositionIndex) finds them, comparing hash bits before it reads an entry; a walk
// over every entry reads the chunks in order.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/ui/guarded.h"
#include "framework/ui/layout/position_index.h"

namespace vesk_ui {

// Fresh random hash keys for one map.
struct CacheHashKeys {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
  static CacheHashKeys random();
  // Other keys as unpredictable as these, for a map made beside this one: drawing fresh ones for
  // every map of a pass costs more than a small pass takes.
  CacheHashKeys derived(std::uint64_t salt) const;
};

// A keyed hash of a few machine words, for keys made of addresses and float bits: each word goes
// through one 64x64->128-bit multiply whose halves are folded together, the map's keys mixed into
// both factors. Far cheaper than SipHash for such keys, and still keyed per map.
class WordHash {
 public:
  explicit WordHash(CacheHashKeys keys) : state_(keys.k0), factor_(keys.k1 | 1) {}
  void write(std::uint64_t word) { state_ = fold(state_ ^ word, factor_ ^ kSpread); }
  std::uint64_t finish() const { return fold(state_, factor_); }

 private:
  static constexpr std::uint64_t kSpread = 0x9E3779B97F4A7C15ull;
  static std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
  }
  std::uint64_t state_;
  std::uint64_t factor_;
};

inline CacheHashKeys CacheHashKeys::derived(std::uint64_t salt) const {
  WordHash first(*this);
  first.write(salt);
  WordHash second(*this);
  second.write(~salt);
  return {first.finish(), second.finish()};
}

// A map whose hasher calls `Hash::operator()(k0, k1, key)` with the map's own keys.
template <class Key, class Value, class Hash>
class KeyedPassCache {
 public:
  KeyedPassCache() : KeyedPassCache(CacheHashKeys::random()) {}
  explicit KeyedPassCache(CacheHashKeys keys) : keys_(keys) {}

  // A copy of the stored value, under a shared borrow released before returning.
  template <class Copy>
  std::optional<Value> find_copy(const Key& key, Copy&& copy) const {
    return find_copy_hashed(key, hash_of(key), std::forward<Copy>(copy));
  }
  // Stores `value` under an exclusive borrow; an entry with an equal key is replaced and dropped.
  void insert(Key key, Value value) {
    const std::uint64_t hash = hash_of(key);
    insert_hashed(std::move(key), hash, std::move(value));
  }

  // The key's hash under this map's keys: a caller that looks a key up and then stores under it
  // hashes it once. `hash` below must be this map's hash of that same key.
  // A key type may also be looked up by a lighter probe (an address, say) that compares equal to
  // it and hashes as it does: a lookup that makes no key, whose parts are counted handles.
  // The map's keys never change, so a hash reads no table and takes no borrow: a pass hashes a
  // key or two per call, inline.
  template <class Probe = Key>
  std::uint64_t hash_of(const Probe& key) const {
    return Hash{}(keys_.k0, keys_.k1, key);
  }
  template <class Copy>
  std::optional<Value> find_copy_hashed(const Key& key, std::uint64_t hash, Copy&& copy) const {
    const auto borrow = map_.borrow();
    const std::size_t found = borrow->find(key, hash);
    if (found == Table::kNone) return std::nullopt;
    return copy(borrow->entry(found).second);
  }
  // Both are taken by reference and moved once, into their entry: a key or value that holds
  // counted handles would otherwise count up and down at every step on the way in.
  void insert_hashed(Key&& key, std::uint64_t hash, Value&& value) {
    const auto borrow = map_.borrow_mut();
    borrow->insert_or_assign(std::move(key), hash, std::move(value));
  }
  // The stored value itself, or null. Entries never move and are never removed while the map lives,
  // so the reference outlasts the borrow; only a later insert under an equal key writes it again.
  template <class Probe = Key>
  const Value* find_stored(const Probe& key, std::uint64_t hash) const {
    const auto borrow = map_.borrow();
    const std::size_t found = borrow->find(key, hash);
    return found == Table::kNone ? nullptr : &borrow->entry(found).second;
  }
  // `find_stored` for a caller that stores under the key next when it is absent: the value, or null
  // and the room a store made before any other would take, so that `emplace_found` need not probe
  // again. The index grows first if a store would need it to, as a store's own probe does.
  struct Found {
    const Value* stored = nullptr;
    PositionIndex::Probe probe;
    std::size_t count = 0;  // the entries when it was probed
  };
  // `key` may be a probe, as for `find_stored`.
  template <class Probe = Key>
  Found find_for_store(const Probe& key, std::uint64_t hash) {
    const auto borrow = map_.borrow_mut();
    Table& table = *borrow;
    const PositionIndex::Probe probe =
        table.positions.probe_for_add(hash, [&](std::size_t position) { return table.entry(position).first == key; });
    const Value* stored = probe.position != Table::kNone ? &table.entry(probe.position).second : nullptr;
    return Found{stored, probe, table.positions.size()};
  }
  // `emplace_stored` of the key `find_for_store` found absent (`found` its answer, `hash` the key's
  // hash): in the room it found when nothing was stored since, else probed again.
  template <class KeySource = Key, class... Args>
  const Value& emplace_found(KeySource&& key, std::uint64_t hash, const Found& found, Args&&... args) {
    const auto borrow = map_.borrow_mut();
    Table& table = *borrow;
    if (found.count != table.positions.size()) {
      return table.insert_or_assign(std::forward<KeySource>(key), hash, std::forward<Args>(args)...);
    }
    Value& stored = table.append(std::forward<KeySource>(key), std::forward<Args>(args)...);
    table.positions.add(found.probe, hash);
    return stored;
  }
  // `insert_hashed`, answering the value as stored (held as `find_stored`'s answer is).
  const Value& insert_stored(Key&& key, std::uint64_t hash, Value&& value) {
    const auto borrow = map_.borrow_mut();
    return borrow->insert_or_assign(std::move(key), hash, std::move(value));
  }
  // `insert_stored` for a value made straight in its entry from `args`, moved nowhere on the way.
  // The key may also be a probe that converts to a Key: the key is then made only when an entry is
  // added, straight in it (a key of counted handles would count up again for every move).
  template <class KeySource = Key, class... Args>
  const Value& emplace_stored(KeySource&& key, std::uint64_t hash, Args&&... args) {
    const auto borrow = map_.borrow_mut();
    return borrow->insert_or_assign(std::forward<KeySource>(key), hash, std::forward<Args>(args)...);
  }
  // `insert_stored` for a copy of `source` made straight in its entry, which `adjust` then changes
  // in place before anything reads it: a large value is not made aside and moved in. `source` may
  // be an entry of this map (entries never move).
  // `source` may also be anything a Value is made from.
  template <class Source, class Adjust>
  const Value& insert_stored_copy(Key&& key, std::uint64_t hash, const Source& source, Adjust&& adjust) {
    const auto borrow = map_.borrow_mut();
    Value& stored = borrow->insert_or_assign(std::move(key), hash, source);
    adjust(stored);
    return stored;
  }
  // Asks the processor to fetch the slot a lookup of `hash` starts at, for a lookup made a little
  // later; no effect on what the map holds.
  void prefetch(std::uint64_t hash) const {
    map_.borrow()->positions.prefetch(hash);
  }
  // Room for `count` entries before the table of indices grows: a pass that knows about how many
  // calls it will store spares the rehashes on the way there.
  void reserve(std::size_t count) {
    const auto borrow = map_.borrow_mut();
    borrow->reserve(count);
  }
  std::size_t size() const { return map_.borrow()->positions.size(); }
  CacheHashKeys hash_keys() const { return keys_; }
  // Calls `visit(key, value)` for every entry, in no particular order, under a shared borrow.
  template <class Visit>
  void for_each(Visit&& visit) const {
    const auto borrow = map_.borrow();
    borrow->for_each(visit);
  }
  // The cell itself, for tests of the borrow rules.
  auto& cell_for_testing() { return map_; }

 private:
  struct Table {
    static constexpr std::size_t kNone = PositionIndex::kNone;
    // Entries live in chunks that never move once made: the first holds 2^kFirstChunkBits, each
    // next one twice as many up to 2^kLastChunkBits, and every later one that many. Storing an
    // entry never moves the ones stored before, and no chunk is so large that the allocator hands
    // it fresh pages from the system each pass.
    static constexpr std::size_t kFirstChunkBits = 3;
    static constexpr std::size_t kLastChunkBits = 8;
    // The entries held by the chunks that grow.
    static constexpr std::size_t kGrowingTotal =
        (std::size_t{1} << (kLastChunkBits + 1)) - (std::size_t{1} << kFirstChunkBits);
    using Entry = std::pair<Key, Value>;
    // The chunk that holds the entry at `position`, and the entry's place in it.
    [[gnu::always_inline]] static std::pair<std::size_t, std::size_t> place_of(std::size_t position) {
      if (position >= kGrowingTotal) {
        const std::size_t past = position - kGrowingTotal;
        return {kLastChunkBits - kFirstChunkBits + 1 + (past >> kLastChunkBits),
                past & ((std::size_t{1} << kLastChunkBits) - 1)};
      }
      const std::size_t shifted = position + (std::size_t{1} << kFirstChunkBits);
      const std::size_t chunk = static_cast<std::size_t>(std::bit_width(shifted)) - 1 - kFirstChunkBits;
      return {chunk, shifted - (std::size_t{1} << (chunk + kFirstChunkBits))};
    }
    static std::size_t chunk_size(std::size_t chunk) {
      return std::size_t{1} << std::min(chunk + kFirstChunkBits, kLastChunkBits);
    }
    const Entry& entry(std::size_t position) const {
      const auto [chunk, index] = place_of(position);
      return chunks[chunk][index];
    }
    Entry& entry(std::size_t position) { return const_cast<Entry&>(std::as_const(*this).entry(position)); }

    template <class Visit>
    void for_each(Visit& visit) const {
      for (const std::vector<Entry>& chunk : chunks) {
        for (const auto& [key, value] : chunk) visit(key, value);
      }
    }

    // The position of the entry whose key equals `key`, else kNone.
    template <class Probe>
    std::size_t find(const Probe& key, std::uint64_t hash) const {
      return positions.find(hash, [&](std::size_t position) { return entry(position).first == key; });
    }

    // The value is made from `args` in its entry: one Value is moved or copied in. The key is made
    // from `key` (a Key, or a probe that converts to one) only when the entry is added.
    template <class KeySource, class... Args>
    Value& insert_or_assign(KeySource&& key, std::uint64_t hash, Args&&... args) {
      const PositionIndex::Probe probe =
          positions.probe_for_add(hash, [&](std::size_t position) { return entry(position).first == key; });
      if (probe.position != kNone) {
        // The entry keeps its key, as a standard map's insert_or_assign does: both are equal.
        Value& stored = entry(probe.position).second;
        if constexpr (sizeof...(Args) == 1 && (std::is_same_v<std::remove_cvref_t<Args>, Value> && ...)) {
          stored = (std::forward<Args>(args), ...);
        } else {
          stored = Value(std::forward<Args>(args)...);
        }
        return stored;
      }
      Value& stored = append(std::forward<KeySource>(key), std::forward<Args>(args)...);
      positions.add(probe, hash);
      return stored;
    }

    // Stores the entry at the next position (the count indexed, before it is). The
    // chunk's room is reserved when it is made, so the entries before never move.
    template <class KeySource, class... Args>
    Value& append(KeySource&& key, Args&&... args) {
      const std::size_t chunk = place_of(positions.size()).first;
      if (chunk == chunks.size()) chunks.emplace_back().reserve(chunk_size(chunk));
      return chunks[chunk]
          .emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<KeySource>(key)),
                        std::forward_as_tuple(std::forward<Args>(args)...))
          .second;
    }

    void reserve(std::size_t count) { positions.reserve(count); }

    std::vector<std::vector<Entry>> chunks;
    PositionIndex positions;  // its count is the count of entries
  };

  // The map's hash keys, beside the table rather than in it: hashing takes no borrow.
  CacheHashKeys keys_;
  Guarded<Table> map_;
};

}  // namespace vesk_ui
