/*
 * Builds small glTF models and checks how their spring chains become a solver, or which error
 * comes back. The usual path is that one helper makes the asset, another gives each node an
 * entity, and the set-up returns either a solver or an error value. Validation is also driven
 * directly with skeleton joints, and the joint limit with a bare count. Chains that are too short
 * or out of order must come back as errors, while a spring naming a node outside the model stops
 * the process. One test also steps a built solver to show that the result runs.
 */
#include "framework/anim/spring/spring_setup.h"

#include <gtest/gtest.h>

#include "framework/anim/spring/spring_step.h"
#include "framework/assets/gltf/packed/packed_validation.h"
#include "framework/testing/bounded_child.h"

namespace spring_setup_test {

using namespace vesk_anim::spring;
namespace model = vesk_assets::gltf::model;

// Nodes by parent (none for a root), named "n<index>" unless listed as unnamed.
model::GltfAsset model_with(const std::vector<std::optional<std::uint64_t>>& parents,
                            const std::vector<std::vector<std::uint64_t>>& springs,
                            const std::vector<std::uint64_t>& unnamed = {}) {
  model::GltfAsset asset;
  for (std::size_t i = 0; i < parents.size(); ++i) {
    model::GltfNode node{.parent = parents[i]};
    // An index in the unnamed list keeps the default name, which makes the set-up fall back to the
    // node number.
    if (std::ranges::find(unnamed, i) == unnamed.end()) node.name = "n" + std::to_string(i);
    // Each node gets its own height, so a rest transform can be traced to its node: node 12 sits
    // at -0.25 × 12 = -3.
    node.translation = {0.0f, -0.25f * static_cast<float>(i), 0.0f};
    asset.nodes.push_back(node);
  }
  for (const auto& spring : springs) {
    model::SpringChain chain;
    // The drag of 0.5 is looked for again in the built chain; fields not set here keep the model's
    // defaults.
    for (const std::uint64_t node : spring) chain.joints.push_back({.node = node, .stiffness = 1.0f, .drag_force = 0.5f});
    asset.spring_chains.push_back(chain);
  }
  return asset;
}

// Indexes start at 100 so that an entity can't be mistaken for a node or joint number: node 7 gets
// entity 107. Tests that need a gap reset an entry afterwards.
std::vector<std::optional<JointEntity>> every_node_spawned(const model::GltfAsset& asset) {
  std::vector<std::optional<JointEntity>> entities;
  for (std::uint32_t i = 0; i < asset.nodes.size(); ++i) entities.push_back(JointEntity{.index = 100 + i, .generation = 1});
  return entities;
}

std::vector<std::string> joint_names(const SpringSolver& solver) {
  std::vector<std::string> names;
  for (const auto& joint : solver.joints) names.push_back(joint.name);
  return names;
}

// Stands for "no parent" both in the node lists given to the models and in the joint parents
// expected back.
constexpr std::nullopt_t root = std::nullopt;

TEST(SpringSetup, RefusesChainsThatAreNotParentToChild) {
  struct Case {
    const char* name;
    model::GltfAsset asset;
    SpringSetupError error;
  };
  // In "siblings", nodes 1 and 2 both hang from node 0, so 2 is not below 1. In the last case the
  // second spring is too short and the third joins siblings; the error must be that of the second,
  // so springs are judged in their stored order.
  const std::vector<Case> cases = {
      {"siblings", model_with({root, 0, 0}, {{1, 2}}), NotDescendant{.earlier = 1, .later = 2}},
      {"child before parent", model_with({root, 0, 1}, {{2, 1}}), NotDescendant{.earlier = 2, .later = 1}},
      {"one joint", model_with({root, 0}, {{1}}), ChainTooShort{.minimum = 2, .joint_count = 1}},
      {"no joints", model_with({root, 0}, {{0, 1}, {}}), ChainTooShort{.minimum = 2, .joint_count = 0}},
      {"the first failing spring wins", model_with({root, 0, 0}, {{0, 1}, {1}, {1, 2}}), ChainTooShort{2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto solver = build_spring_solver(c.asset, every_node_spawned(c.asset));
    // Reading error() from a result that holds a value is undefined, so a wrong success has to end
    // the test here.
    ASSERT_FALSE(solver.has_value());
    EXPECT_EQ(solver.error(), c.error);
  }
}

TEST(SpringSetup, SkippedNodesJoinTheSkeletonUnsimulated) {
  const auto asset = model_with({root, 0, 1, 2}, {{1, 3}});
  const auto solver = build_spring_solver(asset, every_node_spawned(asset));
  ASSERT_TRUE(solver.has_value());
  EXPECT_EQ(joint_names(*solver), (std::vector<std::string>{"n0", "n1", "n2", "n3"}));
  // Joint 3 belongs to the chain but is its tip: it marks where the tail of joint 1 is and is not
  // turned itself, so its flag is false like those of the unlisted joints.
  EXPECT_EQ(solver->simulated, (std::vector<bool>{false, true, false, false}));
  ASSERT_EQ(solver->chains.size(), 1u);
  // Chain joints index the skeleton, not the model's nodes. The numbers agree here because all
  // four nodes join in node order.
  EXPECT_EQ(solver->chains[0].joints[0].joint, 1);
  EXPECT_EQ(solver->chains[0].joints[1].joint, 3);
  EXPECT_EQ(solver->chains[0].joints[0].limit_mode, kNoLimit);
  EXPECT_EQ(solver->chains[0].joints[0].drag, 0.5f);
}

TEST(SpringSetup, SharedAncestorsOnceParentsFirstAndNodeNumbersForUnnamedNodes) {
  // Node 0 is the shared ancestor; 7 and 12 have no names.
  std::vector<std::optional<std::uint64_t>> parents(13, root);
  // Two branches leave node 0: 1 then 2, and 7 then 12. The other eight nodes stay roots outside
  // both springs and must not reach the skeleton.
  parents[1] = 0;
  parents[7] = 0;
  parents[12] = 7;
  parents[2] = 1;
  const auto asset = model_with(parents, {{1, 2}, {7, 12}}, {7, 12});
  const auto solver = build_spring_solver(asset, every_node_spawned(asset));
  ASSERT_TRUE(solver.has_value());
  // The order goes by depth, first 0, then 1 and 7, then 2 and 12, so a parent comes before its
  // children. Node 0 appears once although both springs need it.
  EXPECT_EQ(joint_names(*solver), (std::vector<std::string>{"n0", "n1", "node 7", "n2", "node 12"}));
  std::vector<std::optional<std::uint16_t>> joint_parents;
  for (const auto& joint : solver->joints) joint_parents.push_back(joint.parent);
  // Parents are joint indexes too: node 12 hangs from node 7, which is joint 2, so the last entry
  // is 2 and not 7.
  EXPECT_EQ(joint_parents, (std::vector<std::optional<std::uint16_t>>{root, 0, 0, 1, 2}));
  // Joint 2 is node 7, so its entity must be 107; entities follow the joints, not the node order.
  EXPECT_EQ(solver->joint_entities[2], (JointEntity{.index = 107, .generation = 1}));
  EXPECT_EQ(solver->rest[4].translation.y, -3.0f);
  // Before the first step the input pose equals the rest pose, nothing counts as written, and each
  // chain has a state list that the first step will fill.
  EXPECT_EQ(solver->input_locals, solver->rest);
  EXPECT_EQ(solver->last_written, std::vector<LastWritten>(5));
  EXPECT_EQ(solver->chain_states.size(), 2u);
  EXPECT_FALSE(solver->chains_initialised);
  EXPECT_EQ(solver->order.entries.size(), 5u);
}

TEST(SpringSetup, ANodeWithoutItsEntityIsRefused) {
  const auto asset = model_with({root, 0, 1}, {{1, 2}});
  // The entity list runs parallel to the nodes, so resetting entry 2 leaves node 2, a joint of the
  // spring, without an entity.
  auto entities = every_node_spawned(asset);
  entities[2].reset();
  const auto solver = build_spring_solver(asset, entities);
  ASSERT_FALSE(solver.has_value());
  EXPECT_EQ(solver.error(), SpringSetupError{MissingNodeEntity{.node = 2}});
  EXPECT_EQ(setup_error_kind(solver.error()), 4u);
  // A list shorter than the model is treated like one with gaps: it ends after node 0, and the
  // error names node 1, the first spring node past its end.
  const auto short_list = build_spring_solver(asset, std::span(entities).first(1));
  ASSERT_FALSE(short_list.has_value());
  EXPECT_EQ(short_list.error(), SpringSetupError{MissingNodeEntity{.node = 1}});
}

TEST(SpringSetup, JointCountLimitIs65535) {
  EXPECT_EQ(check_joint_count(65535), std::nullopt);
  // The outer parentheses are needed because the preprocessor would otherwise split the macro's
  // arguments at the comma inside the braces.
  EXPECT_EQ(check_joint_count(65536), (SpringSetupError{TooManyJoints{.count = 65536, .limit = 65535}}));
  // The kind number depends on the type of error, not on the count it carries.
  EXPECT_EQ(setup_error_kind(*check_joint_count(70000)), 5u);
}

TEST(SpringSetup, ValidationChecksChainsInOrderThenColliders) {
  // A line of three joints, a above b above c, so the valid joint indexes are 0 to 2.
  const std::vector<vesk_anim::SkeletonJoint> joints = {{.name = "a"}, {.name = "b", .parent = 0}, {.name = "c", .parent = 1}};
  const auto chain = [](std::vector<std::uint16_t> indices) {
    SpringChain c;
    for (const std::uint16_t i : indices) c.joints.push_back({.joint = i});
    return c;
  };
  struct Case {
    const char* name;
    std::vector<SpringChain> chains;
    std::vector<SpringCollider> colliders;
    std::optional<SpringSetupError> error;
    std::uint32_t kind = 0;  // the stored kind number of the error
  };
  // Several inputs break two rules at once to fix the order of the checks. Chain {9} is too short
  // and out of range, and its length is reported. Chain {2, 0, 5} already climbs from 2 to 0, yet
  // the bad index 5 is reported, so the indexes of a chain are checked before its descent. Index 3
  // equals the joint count and is the first one refused.
  const std::vector<Case> cases = {
      {"valid", {chain({0, 1, 2})}, {{.joint = 2}}, std::nullopt},
      {"grandchild", {chain({0, 2})}, {}, std::nullopt},
      {"too short before out of range", {chain({9})}, {}, ChainTooShort{2, 1}, 2},
      {"joint out of range before descent", {chain({2, 0, 5})}, {}, JointOutOfRange{.joint = 5, .joint_count = 3}, 0},
      {"a joint is not its own descendant", {chain({1, 1})}, {}, NotDescendant{1, 1}, 1},
      {"collider joint out of range", {chain({0, 1})}, {{.joint = 3}}, JointOutOfRange{.joint = 3, .joint_count = 3}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = validate_and_assemble(joints, c.chains, c.colliders);
    if (c.error) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), *c.error);
      EXPECT_EQ(setup_error_kind(result.error()), c.kind);
    } else {
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(result->chain_states.size(), c.chains.size());
      // Room for the world colliders is reserved during assembly, since a vector filled within its
      // capacity doesn't allocate during a step.
      EXPECT_GE(result->world_colliders.capacity(), c.colliders.size());
    }
  }
}

TEST(SpringSetup, CollidersTakeTheirKindFromShapeAndInsideFlag) {
  auto asset = model_with({root, 0, 1}, {{1, 2}});
  // The five shapes cover the kinds the solver knows, and their nodes are out of order so that a
  // collider matched to the wrong joint would show.
  asset.spring_colliders = {
      {.node = 2, .shape = model::SpringSphere{.offset = {1, 2, 3}, .radius = 0.5f, .inside = true}},
      {.node = 0, .shape = model::SpringCapsule{.offset = {0, 0, 0}, .tail = {0, 1, 0}, .radius = 0.25f}},
      {.node = 1, .shape = model::SpringCapsule{.tail = {0, 2, 0}, .radius = 0.5f, .inside = true}},
      {.node = 1, .shape = model::SpringPlane{.offset = {0, 1, 0}, .normal = {0, 1, 0}}},
      {.node = 0, .shape = model::SpringSphere{.radius = 2.0f}},
  };
  const auto solver = build_spring_solver(asset, every_node_spawned(asset));
  ASSERT_TRUE(solver.has_value());
  // The four shape floats depend on the kind: a sphere puts its radius first, a capsule its tail
  // and then the radius, and a plane its normal and then zero. The inside flag changes the kind
  // and leaves the numbers alone. Colliders keep their stored order.
  const std::vector<SpringCollider> expected = {
      {.kind = ColliderKind::InsideSphere, .offset = {1, 2, 3}, .shape = {0.5f, 0, 0, 0}, .joint = 2},
      {.kind = ColliderKind::Capsule, .offset = {0, 0, 0}, .shape = {0, 1, 0, 0.25f}, .joint = 0},
      {.kind = ColliderKind::InsideCapsule, .offset = {0, 0, 0}, .shape = {0, 2, 0, 0.5f}, .joint = 1},
      {.kind = ColliderKind::Plane, .offset = {0, 1, 0}, .shape = {0, 1, 0, 0}, .joint = 1},
      {.kind = ColliderKind::Sphere, .offset = {0, 0, 0}, .shape = {2.0f, 0, 0, 0}, .joint = 0},
  };
  EXPECT_EQ(solver->colliders, expected);

  // The built solver steps: chain states appear and only the simulated joint turns.
  auto stepped = *solver;
  // A step changes the solver it is given, hence the copy of the const result. The chain hangs
  // along -y and the force points along +x, across it.
  spring_bone_step(stepped, vesk_math::Mat4::identity(), {}, {1.0f, 0.0f, 0.0f});
  EXPECT_TRUE(stepped.chains_initialised);
  // Two joints make one tail, so the chain has one state and not two.
  EXPECT_EQ(stepped.chain_states[0].size(), 1u);
  EXPECT_NE(stepped.work_locals[1].rotation, stepped.input_locals[1].rotation);
  EXPECT_EQ(stepped.work_locals[2], stepped.input_locals[2]);
}

// A packed model file is checked for its references only, so its springs may be any length; the
// set-up must refuse them as data rather than stop on them.
TEST(SpringSetup, SpringsAPackedModelMayCarryAreRefusedNotFatal) {
  // The two lengths below the minimum of two joints: an empty spring and a spring of one joint.
  for (const auto& spring : std::vector<std::vector<std::uint64_t>>{{}, {1}}) {
    SCOPED_TRACE(spring.size());
    auto asset = model_with({root, 0}, {spring});
    // The model helper fills in parents only, so the link from node 0 down to node 1 is added
    // before the model is validated.
    asset.nodes[0].children = {1};
    // Without this check the test could pass on a model that validation would have turned away
    // earlier.
    ASSERT_TRUE(vesk_assets::gltf::packed_model::validate_packed_model(asset).has_value());
    const auto solver = build_spring_solver(asset, every_node_spawned(asset));
    ASSERT_FALSE(solver.has_value());
    EXPECT_EQ(solver.error(), (SpringSetupError{ChainTooShort{.minimum = 2, .joint_count = spring.size()}}));
  }
}

// The deepest hierarchy the skeleton can hold, every node a joint of one spring: the set-up's cost
// must grow with the nodes, not with the nodes times the depth.
TEST(SpringSetupDeathTest, TheDeepestSkeletonSetsUpInBoundedTime) {
  // The statement runs in a child process, where failed expectations would not reach the parent,
  // so the checks are folded into one bool that decides how the child ends. With n nodes in a
  // single line, walking from each node up to the root would take about n²/2 steps, which the time
  // limit is there to catch.
  EXPECT_EXIT(
      {
        vesk_testing::bound_this_process({.seconds = 30, .address_space_bytes = std::uint64_t{4} << 30});
        std::vector<std::optional<std::uint64_t>> parents(kMaxSpringJoints);
        std::vector<std::uint64_t> spring(kMaxSpringJoints);
        for (std::uint64_t i = 0; i < kMaxSpringJoints; ++i) {
          // Node 0 is left without a parent, and each later node hangs from the one before it.
          if (i > 0) parents[i] = i - 1;
          spring[i] = i;
        }
        const auto asset = model_with(parents, {spring});
        const auto solver = build_spring_solver(asset, every_node_spawned(asset));
        const bool ok = solver.has_value() && solver->joints.size() == kMaxSpringJoints &&
                        solver->chains[0].joints.back().joint == kMaxSpringJoints - 1 &&
                        solver->joints.back().parent == kMaxSpringJoints - 2;
        vesk_testing::end_child(ok);
      },
      ::testing::ExitedWithCode(0), "");
}

// Node 9 is a broken reference, not a bad chain, so it ends the process with a message instead of
// returning an error. The cast drops the result of a call that must not return.
TEST(SpringSetupDeathTest, ANodePastTheModelStops) {
  const auto asset = model_with({root, 0}, {{1, 9}});
  EXPECT_DEATH((void)build_spring_solver(asset, every_node_spawned(asset)), "spring bones name node 9 of a model with 2 nodes");
}

}  // namespace spring_setup_test
