/*
 * Checks how a SparseSet links entity ids to tightly packed rows. An entity's index picks an entry
 * of `sparse`, that entry holds a position in `dense`, and the same position is the entity's row
 * in the column, so the three must change together. The tests work on the fixture's set, which
 * starts empty for each test, and read its arrays and column directly to see that they still
 * agree.
 */
#include "framework/ecs/sparse.h"

#include <gtest/gtest.h>

#include "framework/math/transform.h"

namespace vesk_ecs {
namespace {

using vesk_math::Transform3d;

Transform3d at_x(float x) {
  Transform3d value;
  value.translation.x = x;
  return value;
}

class SparseSets : public ::testing::Test {
 protected:
  // The set holds its column through a base type; the cast is valid because `set` below is built
  // with a `Column<Transform3d>`.
  const Column<Transform3d>& column() const { return static_cast<const Column<Transform3d>&>(*set.column); }
  SparseSet set{{}, {}, Column<Transform3d>::new_boxed()};
};

TEST_F(SparseSets, FirstInsertionGrowsSparseToTheIndex) {
  set.insert(EntityId{10, 0}, at_x(1.0f), 5);
  EXPECT_EQ(set.sparse.size(), 11u);
  EXPECT_EQ(set.sparse[10], std::optional<std::uint64_t>(0));
  EXPECT_EQ(set.dense, (std::vector<EntityId>{{10, 0}}));
  EXPECT_EQ(set.dense_index(10, 0), (SparseSet::DenseIndex{true, 0}));
  EXPECT_EQ(column().added_ticks()[0], 5u);
  EXPECT_EQ(column().changed_ticks()[0], 5u);
}

TEST_F(SparseSets, InsertingForAMemberReplacesItsValue) {
  set.insert(EntityId{10, 0}, at_x(1.0f), 5);
  set.insert(EntityId{10, 0}, at_x(2.0f), 9);
  EXPECT_EQ(set.dense.size(), 1u);
  ASSERT_EQ(column().len(), 1u);
  EXPECT_EQ(column().data()[0], at_x(2.0f));
  EXPECT_EQ(column().added_ticks()[0], 5u);
  EXPECT_EQ(column().changed_ticks()[0], 9u);
}

TEST_F(SparseSets, RemovingTheFirstOfThreeMovesTheLastIntoItsPlace) {
  set.insert(EntityId{4, 0}, at_x(4.0f), 1);
  set.insert(EntityId{2, 0}, at_x(2.0f), 1);
  set.insert(EntityId{7, 3}, at_x(7.0f), 1);
  // The first argument is a position in `dense`, not an entity index: position 0 is entity 4. The
  // last member, entity 7, fills the hole, so its `sparse` entry has to change from 2 to 0.
  set.remove(0, 2);
  EXPECT_EQ(set.dense, (std::vector<EntityId>{{7, 3}, {2, 0}}));
  EXPECT_EQ(set.sparse[7], std::optional<std::uint64_t>(0));
  EXPECT_EQ(set.sparse[4], std::nullopt);
  EXPECT_EQ(column().data()[0], at_x(7.0f));
  EXPECT_EQ(set.dense_index(4, 0), (SparseSet::DenseIndex{false, 0}));
  EXPECT_EQ(set.dense_index(7, 3), (SparseSet::DenseIndex{true, 0}));
}

TEST_F(SparseSets, AnotherGenerationOfAMemberIndexIsNotAMember) {
  set.insert(EntityId{10, 0}, at_x(1.0f), 5);
  EXPECT_EQ(set.dense_index(10, 1), (SparseSet::DenseIndex{false, 0}));
  // Index 11 lies past the 11 entries of `sparse`, while index 3 has an entry that is empty; both
  // give the same result.
  EXPECT_EQ(set.dense_index(11, 0), (SparseSet::DenseIndex{false, 0}));
  EXPECT_EQ(set.dense_index(3, 0), (SparseSet::DenseIndex{false, 0}));
}

TEST_F(SparseSets, RemovingTheOnlyMemberLeavesTheSetEmpty) {
  set.insert(EntityId{1, 0}, at_x(1.0f), 5);
  set.remove(0, 6);
  EXPECT_TRUE(set.dense.empty());
  EXPECT_EQ(column().len(), 0u);
  set.insert(EntityId{1, 1}, at_x(3.0f), 7);
  EXPECT_EQ(set.dense_index(1, 1), (SparseSet::DenseIndex{true, 0}));
}

}  // namespace
}  // namespace vesk_ecs
