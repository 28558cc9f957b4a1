#include "framework/ui/layout/dependency_graph.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

using namespace vesk_ui;

// The flat sets and map answer as std::set and std::map do over the orders a build inserts in
// (ascending, as numbering does) and the ones an edge added later may take (descending, between,
// again), through the step from one id held in place to several.
TEST(DependencyGraph, TheFlatSetsAndMapAnswerAsTheStandardOnes) {
  const std::vector<std::vector<std::uint64_t>> cases{
      {},
      {7},
      {7, 7},
      {3, 9},
      {9, 3},
      {9, 3, 9, 3},
      {1, 2, 3, 4, 5, 6},
      {6, 5, 4, 3, 2, 1},
      {10, 30, 20, 5, 40, 25, 30, 5},
  };
  for (const auto& ids : cases) {
    DependencyIds flat;
    std::set<std::uint64_t> model;
    DependencyMap map;
    std::map<std::uint64_t, std::set<std::uint64_t>> model_map;
    for (const std::uint64_t id : ids) {
      EXPECT_EQ(flat.insert(id), model.insert(id).second) << id;
      map[id % 4].insert(id);
      model_map[id % 4].insert(id);
    }
    EXPECT_TRUE(flat == model);
    EXPECT_EQ(flat.size(), model.size());
    EXPECT_EQ(flat.empty(), model.empty());
    for (const std::uint64_t probe : {0, 1, 3, 5, 7, 9, 30, 41}) {
      EXPECT_EQ(flat.contains(probe), model.contains(probe)) << probe;
      EXPECT_EQ(map.contains(probe), model_map.contains(probe)) << probe;
    }
    ASSERT_EQ(map.size(), model_map.size());
    auto expected = model_map.begin();
    for (const auto& [key, set] : map) {
      EXPECT_EQ(key, expected->first);
      EXPECT_TRUE(set == expected->second) << key;
      ++expected;
    }
    EXPECT_THROW((void)map.at(99), std::out_of_range);
  }
}

TEST(DependencyGraph, ACopyIsEqualAndIndependent) {
  DependencyIds one(4);
  DependencyIds copy = one;
  EXPECT_TRUE(copy == one);
  copy.insert(2);
  EXPECT_TRUE(one == std::set<std::uint64_t>{4});
  EXPECT_TRUE(copy == (std::set<std::uint64_t>{2, 4}));
  DependencyIds listed{5, 1, 3, 1};
  EXPECT_TRUE(listed == (std::set<std::uint64_t>{1, 3, 5}));
}

}  // namespace
