// The reduction of a vertex's joint and weight sets to its four heaviest influences.
#include "framework/render/scene/skin_influences.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace skin_influences_test {
namespace {

using vesk_render::scene::JointSet;
using vesk_render::scene::select_skin_influences;
using vesk_render::scene::SkinInfluences;
using vesk_render::scene::WeightSet;

using Joints = std::array<std::uint16_t, 4>;
using Weights = std::array<float, 4>;

// Compares false with every number, itself included, so a sort that let it in would have no
// consistent place for it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One vertex with any number of sets, where joints[i] and weights[i] belong together. Expected
// slots run from heaviest to lightest, and a slot without an influence is joint 0 with weight 0.
struct OneVertexCase {
  std::string_view name;
  std::vector<Joints> joints;  // one entry per set
  std::vector<Weights> weights;
  Joints expected_joints;
  Weights expected_weights;
};

// Twenty-five lanes of 0.5 on joints 24 down to 0, then three lanes of 0, over seven sets.
OneVertexCase many_equal_weights() {
  // All candidates tie, so the four smallest joints win: 4 times 0.5 is 2, and 0.5 / 2 gives 0.25
  // each.
  OneVertexCase c{"25 equal weights", {}, {}, {0, 1, 2, 3}, {0.25f, 0.25f, 0.25f, 0.25f}};
  for (int set = 0; set < 7; ++set) {
    Joints joints{};
    Weights weights{};
    for (int lane = 0; lane < 4; ++lane) {
      // Position counted across all sets: set 6, lane 0 is k = 24, the last one with weight, and
      // it carries joint 0.
      const int k = set * 4 + lane;
      // Joints descend, so the winners 3, 2, 1, 0 sit at k = 21 to 24. Keeping the first four
      // found would give 24, 23, 22, 21 and fail.
      joints[lane] = static_cast<std::uint16_t>(k < 25 ? 24 - k : 0);
      weights[lane] = k < 25 ? 0.5f : 0.0f;
    }
    c.joints.push_back(joints);
    c.weights.push_back(weights);
  }
  return c;
}

TEST(SkinInfluences, OneVertexTable) {
  // Weights are divided by the sum of the kept four, not of all lanes. In the two-set case the
  // kept ones are 0.5, 0.4, 0.3 and 0.2, which make 1.4; the dropped 0.1 and 0.05 do not enter the
  // divisor.
  const OneVertexCase cases[] = {
      {"all weights zero", {{4, 5, 6, 7}}, {{0, 0, 0, 0}}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"heavier first, ties by smaller joint",
       {{3, 1, 7, 9}},
       {{0.25f, 0.25f, 0.5f, 0}},
       {7, 1, 3, 0},
       {0.5f, 0.25f, 0.25f, 0}},
      {"four heaviest of two sets",
       {{1, 2, 3, 4}, {5, 6, 7, 8}},
       {{0.1f, 0.3f, 0, 0.2f}, {0.4f, 0, 0.05f, 0.5f}},
       {8, 5, 2, 4},
       {0.5f / 1.4f, 0.4f / 1.4f, 0.3f / 1.4f, 0.2f / 1.4f}},
      {"negative and NaN never count",
       {{1, 2, 3, 4}, {5, 6, 7, 8}},
       {{-0.5f, 0.2f, kNaN, 0}, {0, 0.2f, 0, 0.6f}},
       {8, 2, 6, 0},
       {0.6f, 0.2f, 0.2f, 0}},
      {"sum 0.5 rescaled",
       {{1, 2, 3, 4}},
       {{0.125f, 0.125f, 0.125f, 0.125f}},
       {1, 2, 3, 4},
       {0.25f, 0.25f, 0.25f, 0.25f}},
      {"sum 2 rescaled", {{1, 2, 3, 4}}, {{1, 0.5f, 0.25f, 0.25f}}, {1, 2, 3, 4}, {0.5f, 0.25f, 0.125f, 0.125f}},
      {"negative zero is no influence", {{1, 2, 3, 4}}, {{-0.0f, 0.5f, 0, 0}}, {2, 0, 0, 0}, {1, 0, 0, 0}},
      many_equal_weights(),
  };
  for (const OneVertexCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<JointSet> joint_sets;
    std::vector<WeightSet> weight_sets;
    // The case lists its sets for a single vertex, while the function takes one list of vertices
    // per set, so each entry is wrapped in a list of length one.
    for (std::size_t set = 0; set < c.joints.size(); ++set) {
      joint_sets.push_back({c.joints[set]});
      weight_sets.push_back({c.weights[set]});
    }
    const auto out = select_skin_influences(joint_sets, weight_sets, 1);
    ASSERT_TRUE(out.has_value());
    ASSERT_EQ(out->joints.size(), 1u);
    EXPECT_EQ(out->joints[0], c.expected_joints);
    float sum = 0;
    // Joints must match exactly, but weights come out of a division and are compared with a
    // tolerance of a few units in the last place.
    for (std::size_t slot = 0; slot < 4; ++slot) {
      EXPECT_FLOAT_EQ(out->weights[0][slot], c.expected_weights[slot]) << slot;
      sum += out->weights[0][slot];
    }
    // Without any influence the weights stay zero and their sum is 0, so the check for a sum of 1
    // applies only when the heaviest expected weight is positive.
    if (c.expected_weights[0] > 0) {
      EXPECT_NEAR(sum, 1.0f, 1e-6f);
    }
    // Nothing divided: exact zeros stay exact, in their sign.
    if (c.name == "all weights zero") {
      // Dividing by the zero sum would give NaN, which equals nothing and would fail here.
      EXPECT_EQ(out->weights[0], (Weights{0, 0, 0, 0}));
    }
  }
}

TEST(SkinInfluences, MeshesWithoutMatchingSetsGiveNothing) {
  // One set covering two vertices, so the vertex counts 2 and 3 below are an exact fit and one too
  // many.
  const JointSet joints = {{1, 2, 3, 4}, {1, 2, 3, 4}};
  const WeightSet weights = {{1, 0, 0, 0}, {1, 0, 0, 0}};
  const std::vector<JointSet> one_joint_set = {joints};
  const std::vector<WeightSet> two_weight_sets = {weights, weights};
  // One joint set against two weight sets: the second weight set has no joints to go with.
  EXPECT_FALSE(select_skin_influences(one_joint_set, two_weight_sets, 2).has_value());
  // Having no sets at all also gives an empty result, not a list of zero influences.
  EXPECT_FALSE(select_skin_influences({}, {}, 2).has_value());
  // A set shorter than the mesh would be read past its end.
  EXPECT_FALSE(select_skin_influences(one_joint_set, std::vector<WeightSet>{weights}, 3).has_value());
  // The same sets with the count they really cover succeed, so the refusal just above was due to
  // the count of 3 alone.
  const auto out = select_skin_influences(one_joint_set, std::vector<WeightSet>{weights}, 2);
  ASSERT_TRUE(out.has_value());
  // Joints 2, 3 and 4 have weight 0 and do not appear; their slots fall back to joint 0.
  EXPECT_EQ(out->joints, (std::vector<Joints>{{1, 0, 0, 0}, {1, 0, 0, 0}}));
}

TEST(SkinInfluences, VerticesAreReducedInOrderEachOnItsOwn) {
  // Three vertices with different influence counts, so a list left over from one would show.
  const std::vector<JointSet> joints = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}},
                                        {{13, 14, 15, 16}, {17, 18, 19, 20}, {21, 22, 23, 24}}};
  // The outer index is the set and the inner one the vertex. Vertex 0 has eight influences over
  // both sets, vertex 1 has one in the first set, and vertex 2 has one in the second.
  const std::vector<WeightSet> weights = {{{0.1f, 0.2f, 0.3f, 0.4f}, {1, 0, 0, 0}, {0, 0, 0, 0}},
                                          {{0.5f, 0.6f, 0.7f, 0.8f}, {0, 0, 0, 0}, {0, 0, 0, 0.5f}}};
  const auto out = select_skin_influences(joints, weights, 3);
  ASSERT_TRUE(out.has_value());
  // For vertex 0 the whole second set wins, since its lightest weight, 0.5 on joint 13, still
  // beats 0.4 on joint 4. Vertices 1 and 2 would show joints of vertex 0 if its candidates were
  // carried over.
  EXPECT_EQ(out->joints, (std::vector<Joints>{{16, 15, 14, 13}, {5, 0, 0, 0}, {24, 0, 0, 0}}));
  EXPECT_EQ(out->weights[1], (Weights{1, 0, 0, 0}));
  // A single influence is scaled to full weight: 0.5 / 0.5 is exactly 1.
  EXPECT_EQ(out->weights[2], (Weights{1, 0, 0, 0}));
  // The kept weights 0.8, 0.7, 0.6 and 0.5 add up to 2.6.
  EXPECT_FLOAT_EQ(out->weights[0][0], 0.8f / 2.6f);
}

}  // namespace
}  // namespace skin_influences_test
