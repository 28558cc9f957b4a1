#include "framework/ui/layout/keyed_pass_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

namespace vesk_ui {
namespace {

// A deliberately poor hash (a handful of values) as well as a fair one: colliding keys must still
// be told apart, across every growth of the table.
struct FewHashes {
  std::uint64_t operator()(std::uint64_t, std::uint64_t, const int& key) const {
    return static_cast<std::uint64_t>(key % 5);
  }
};
struct FairHash {
  std::uint64_t operator()(std::uint64_t k0, std::uint64_t, const int& key) const {
    return (static_cast<std::uint64_t>(key) + k0) * 0x9E3779B97F4A7C15ull;
  }
};

template <class Hash>
void check_against_a_map(int count) {
  KeyedPassCache<int, std::string, Hash> cache;
  std::map<int, std::string> expected;
  // Every key once, then every third key again with a new value: the replacement keeps one entry.
  for (int key = 0; key < count; ++key) {
    cache.insert(key * 7, "first " + std::to_string(key));
    expected[key * 7] = "first " + std::to_string(key);
  }
  for (int key = 0; key < count; key += 3) {
    cache.insert(key * 7, "again " + std::to_string(key));
    expected[key * 7] = "again " + std::to_string(key);
  }
  ASSERT_EQ(cache.size(), expected.size());
  const auto copy = [](const std::string& value) { return value; };
  for (const auto& [key, value] : expected) {
    const std::optional<std::string> found = cache.find_copy(key, copy);
    ASSERT_TRUE(found.has_value()) << key;
    EXPECT_EQ(*found, value) << key;
    EXPECT_FALSE(cache.find_copy(key + 1, copy).has_value()) << key + 1;
  }
  std::map<int, std::string> visited;
  cache.for_each([&](const int& key, const std::string& value) {
    EXPECT_TRUE(visited.emplace(key, value).second) << "visited twice: " << key;
  });
  EXPECT_EQ(visited, expected);
}

TEST(KeyedPassCache, FindsEveryStoredValueAndTheLatestOfAReplacedOne) {
  for (const int count : {0, 1, 7, 8, 9, 25, 300, 5000}) {
    SCOPED_TRACE(count);
    check_against_a_map<FairHash>(count);
    check_against_a_map<FewHashes>(count < 1000 ? count : 1000);
  }
}

TEST(KeyedPassCache, AMovedCacheKeepsItsEntries) {
  KeyedPassCache<int, std::string, FairHash> cache;
  for (int key = 0; key < 40; ++key) cache.insert(key, std::to_string(key));
  KeyedPassCache<int, std::string, FairHash> moved = std::move(cache);
  ASSERT_EQ(moved.size(), 40u);
  for (int key = 0; key < 40; ++key) {
    EXPECT_EQ(moved.find_copy(key, [](const std::string& value) { return value; }), std::to_string(key));
  }
}

// A key found by a lighter probe that hashes and compares as the key does.
struct NamedKey {
  int id = 0;
  std::string name;
  bool operator==(const NamedKey& other) const { return id == other.id; }
  bool operator==(int probe) const { return id == probe; }
};
struct NamedHash {
  std::uint64_t operator()(std::uint64_t k0, std::uint64_t, int id) const {
    return (static_cast<std::uint64_t>(id) + k0) * 0x9E3779B97F4A7C15ull;
  }
  std::uint64_t operator()(std::uint64_t k0, std::uint64_t k1, const NamedKey& key) const {
    return (*this)(k0, k1, key.id);
  }
};

// Each entry is stored as an adjusted copy of the one before, read in place from the same map,
// while the stores make new chunks and grow the table: the copy is made from the source as it
// was, and the source never moves or changes.
TEST(KeyedPassCache, FindsByProbeAndStoresCopiesOfItsOwnEntries) {
  KeyedPassCache<NamedKey, std::string, NamedHash> cache;
  cache.prefetch(cache.hash_of(0));  // nothing to fetch yet: no effect
  EXPECT_EQ(cache.find_stored(0, cache.hash_of(0)), nullptr);
  cache.insert(NamedKey{0, "zero"}, "value");
  for (int id = 1; id < 600; ++id) {
    const std::string* source = cache.find_stored(id - 1, cache.hash_of(id - 1));
    ASSERT_NE(source, nullptr) << id - 1;
    const std::string before = *source;
    cache.prefetch(cache.hash_of(id));
    const std::string& stored = cache.insert_stored_copy(NamedKey{id, "copy"}, cache.hash_of(id), *source,
                                                         [](std::string& copy) { copy += "+"; });
    EXPECT_EQ(stored, before + "+") << id;
    EXPECT_EQ(*source, before) << id;
  }
  ASSERT_EQ(cache.size(), 600u);
  for (const int id : {0, 1, 7, 8, 9, 255, 599}) {
    EXPECT_EQ(*cache.find_stored(id, cache.hash_of(id)), "value" + std::string(static_cast<std::size_t>(id), '+'));
    EXPECT_EQ(cache.find_stored(NamedKey{id, "other name"}, cache.hash_of(NamedKey{id, ""})),
              cache.find_stored(id, cache.hash_of(id)));
  }
  EXPECT_EQ(cache.find_stored(600, cache.hash_of(600)), nullptr);
  // A copy stored under a key already held replaces that entry's value and adds none.
  const std::string replacement = "new";
  cache.insert_stored_copy(NamedKey{5, ""}, cache.hash_of(5), replacement, [](std::string&) {});
  EXPECT_EQ(*cache.find_stored(5, cache.hash_of(5)), "new");
  EXPECT_EQ(cache.size(), 600u);
}

// A store into the room a lookup found lands where a lookup finds it, and one made after other
// stores (which may have grown the table or taken that room) is placed again: checked against a
// map for a fair and a poor hash, with a store between the lookup and its own for every third key.
template <class Hash>
void check_found_stores(int count) {
  KeyedPassCache<int, std::string, Hash> cache;
  std::map<int, std::string> expected;
  for (int key = 0; key < count; ++key) {
    const std::uint64_t hash = cache.hash_of(key);
    const auto found = cache.find_for_store(key, hash);
    ASSERT_EQ(found.stored, nullptr) << key;
    if (key % 3 == 0) {
      cache.insert(-1 - key, "between");
      expected[-1 - key] = "between";
    }
    EXPECT_EQ(cache.emplace_found(int{key}, hash, found, "stored " + std::to_string(key)),
              "stored " + std::to_string(key));
    expected[key] = "stored " + std::to_string(key);
    // Found again, the entry is answered and nothing more is stored.
    const std::size_t size = cache.size();
    const auto again = cache.find_for_store(key, hash);
    ASSERT_NE(again.stored, nullptr) << key;
    EXPECT_EQ(*again.stored, "stored " + std::to_string(key));
    EXPECT_EQ(cache.size(), size);
  }
  ASSERT_EQ(cache.size(), expected.size());
  const auto copy = [](const std::string& value) { return value; };
  for (const auto& [key, value] : expected) {
    const std::optional<std::string> found = cache.find_copy(key, copy);
    ASSERT_TRUE(found.has_value()) << key;
    EXPECT_EQ(*found, value) << key;
  }
}

TEST(KeyedPassCache, StoresIntoTheRoomALookupFound) {
  for (const int count : {1, 9, 300, 3000}) {
    SCOPED_TRACE(count);
    check_found_stores<FairHash>(count);
    check_found_stores<FewHashes>(count < 1000 ? count : 1000);
  }
}

}  // namespace
}  // namespace vesk_ui
