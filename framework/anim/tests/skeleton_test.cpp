/*
 * Checks how order_joints turns a list of joints with optional parent indices into an order where
 * parents come before children. Fixed cases pin the exact entries and the parent table, including
 * cycles and parents outside the list. A separate test covers the normalising of rest rotations.
 * The last test runs random parent lists and checks only the properties that hold for any input.
 */
#include "framework/anim/skeleton.h"

#include <gtest/gtest.h>

#include <random>

namespace skeleton_test {

using vesk_anim::JointOrderEntry;
using vesk_anim::JointParent;
using vesk_anim::SkeletonJoint;

std::vector<SkeletonJoint> joints_with_parents(const std::vector<std::optional<std::uint16_t>>& parents) {
  std::vector<SkeletonJoint> joints;
  for (std::size_t i = 0; i < parents.size(); ++i) joints.push_back({.name = std::to_string(i), .parent = parents[i]});
  return joints;
}

constexpr std::nullopt_t root = std::nullopt;

// The two expectations differ on purpose. entries is the visiting order, each with the parent
// actually used, while table is indexed by joint and keeps the parent index as given, with a flag
// telling whether it lies in the list. Parent 5 in a list of two gives {false, 5}, and a cut cycle
// joint still has {true, parent} in the table.
struct OrderCase {
  const char* name;
  std::vector<std::optional<std::uint16_t>> parents;
  std::vector<JointOrderEntry> entries;
  std::vector<JointParent> table;
};

// Each joint on a cycle becomes a root, and joints hanging from the cycle follow as children. With
// parents {1, 2, 1}, the walk up from joint 0 visits 1, 2, then 1 again, so the cycle starts at 1:
// entries 1 and 2 have no parent, and 0 follows under 1.
TEST(JointOrder, OrdersTreesRootsAscendingEachBreadthFirstAndCutsCycles) {
  const std::vector<OrderCase> cases = {
      {"empty", {}, {}, {}},
      {"parent past the list makes a root",
       {root, 5},
       {{root, 0}, {root, 1}},
       {{false, 0}, {false, 5}}},
      {"tree 0 breadth first, then tree 3",
       {root, 0, 0, root, 3, 1},
       {{root, 0}, {0, 1}, {0, 2}, {1, 5}, {root, 3}, {3, 4}},
       {{false, 0}, {true, 0}, {true, 0}, {false, 0}, {true, 3}, {true, 1}}},
      {"two-joint cycle with a child",
       {1, 0, 0},
       {{root, 0}, {root, 1}, {0, 2}},
       {{true, 1}, {true, 0}, {true, 0}}},
      {"cycle met below a hanging joint starts at the first repeated joint",
       {1, 2, 1},
       {{root, 1}, {root, 2}, {1, 0}},
       {{true, 1}, {true, 2}, {true, 1}}},
      {"self parent",
       {0, 0},
       {{root, 0}, {0, 1}},
       {{true, 0}, {true, 0}}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto order = vesk_anim::order_joints(joints_with_parents(c.parents));
    EXPECT_EQ(order.entries, c.entries);
    EXPECT_EQ(order.parents, c.table);
    EXPECT_EQ(order.joint_count, c.parents.size());
    EXPECT_EQ(order.rest_rotations.size(), c.parents.size());
    // The world buffer comes back empty but with room reserved for one element per joint.
    EXPECT_TRUE(order.world.empty());
    EXPECT_GE(order.world.capacity(), c.parents.size());
  }
}

// Zero length cannot be normalised and gives the identity. {0, 3, 0, 4} has length 5 and becomes
// {0, 0.6, 0, 0.8}.
TEST(JointOrder, NormalisesRestRotationsAndReplacesZeroByIdentity) {
  std::vector<SkeletonJoint> joints(3);
  joints[0].rest.rotation = {0.0f, 0.0f, 0.0f, 0.0f};
  joints[1].rest.rotation = {0.0f, 0.0f, 0.0f, 2.0f};
  joints[2].rest.rotation = {0.0f, 3.0f, 0.0f, 4.0f};
  const auto order = vesk_anim::order_joints(joints);
  const std::vector<vesk_math::Quat> expected = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0.6f, 0, 0.8f}};
  ASSERT_EQ(order.rest_rotations.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(order.rest_rotations[i].y, expected[i].y) << i;
    EXPECT_FLOAT_EQ(order.rest_rotations[i].w, expected[i].w) << i;
  }
}

TEST(JointOrder, RandomParentTablesPlaceEveryJointOnceAfterItsParent) {
  // The fixed seed repeats the same sequence on each run, so the round number in a failure message
  // is enough to find the case again.
  std::mt19937 random(184);
  for (int round = 0; round < 1000; ++round) {
    const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 40)(random);
    std::vector<std::optional<std::uint16_t>> parents(n);
    for (auto& p : parents) {
      // Some roots, some parents past the list, mostly joints of the list (cycles included).
      const int pick = std::uniform_int_distribution<int>(-1, static_cast<int>(n) + 1)(random);
      if (pick >= 0) p = static_cast<std::uint16_t>(pick);
    }
    const auto order = vesk_anim::order_joints(joints_with_parents(parents));
    ASSERT_EQ(order.entries.size(), n) << "round " << round;
    // -1 marks a joint not yet placed. With exactly n entries, each index below n and none
    // repeated, every joint must appear once.
    std::vector<int> position(n, -1);
    for (std::size_t k = 0; k < n; ++k) {
      const JointOrderEntry& e = order.entries[k];
      ASSERT_LT(e.joint, n);
      ASSERT_EQ(position[e.joint], -1) << "joint " << e.joint << " twice, round " << round;
      position[e.joint] = static_cast<int>(k);
      if (e.parent) {
        ASSERT_EQ(parents[e.joint], std::optional<std::uint16_t>(static_cast<std::uint16_t>(*e.parent)));
        // Positions are filled in entry order, so a parent still at -1 here would come later than
        // its child.
        ASSERT_GE(position[*e.parent], 0) << "child before parent, round " << round;
      }
    }
  }
}

}  // namespace skeleton_test
