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

}  // namespace
}  // namespace vesk_ui
