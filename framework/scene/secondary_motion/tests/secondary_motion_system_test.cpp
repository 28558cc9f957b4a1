// The secondary-motion system over spawned glTF scenes: when it steps and how often, which scenes
// it leaves alone, what it writes to the joint entities, the rest-rotation fallback of its input,
// and when a set-up is tried again.
#include "framework/assets/asset_server_resource.h"
#include "framework/scene/secondary_motion/secondary_motion_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "framework/anim/anim_math.h"
#include "framework/anim/spring/spring_frame.h"
#include "framework/anim/spring/spring_step.h"
#include "framework/ecs/hierarchy.h"
#include "framework/math/transform.h"
#include "framework/scene/gltf_spawn.h"
#include "framework/scene/tests/gltf_spawn_test_models.h"

namespace secondary_motion_system_test {

using namespace vesk_scene::secondary_motion;
namespace model = vesk_assets::gltf::model;
namespace spring = vesk_anim::spring;
using vesk_ecs::EntityId;
using vesk_math::Quat;
using vesk_math::Transform3d;

// A chain of five nodes hanging down from node 0; nodes 3 and 4 may sit in another scene.
// `joints` lists the spring's nodes; gravity pulls sideways, so every step turns the joints.
model::GltfAsset hanging_model(std::vector<std::uint64_t> joints, bool tail_in_second_scene = false) {
  model::GltfAsset asset;
  for (std::uint64_t i = 0; i < 5; ++i) {
    model::GltfNode node;
    if (i > 0) node.parent = i - 1;
    if (i + 1 < 5) node.children = {i + 1};
    node.translation = {0.0f, i == 0 ? 1.0f : -0.25f, 0.0f};
    // The y scale runs from 1.0 at node 0 to 1.4 at node 4, so resetting a scale to one would show
    // in the tests that compare it.
    node.scale = {1.0f, 1.0f + 0.1f * static_cast<float>(i), 1.0f};
    asset.nodes.push_back(node);
  }
  asset.scenes = {model::GltfAssetScene{.nodes = {0}}};
  // Cuts the link between nodes 2 and 3 on both sides. The default scene then reaches nodes 0 to
  // 2, while 3 and 4 stay in the model's node list without being spawned from it.
  if (tail_in_second_scene) {
    asset.nodes[2].children.clear();
    asset.nodes[3].parent.reset();
    asset.scenes.push_back(model::GltfAssetScene{.nodes = {3}});
  }
  asset.scene = 0;
  model::SpringChain chain;
  for (const std::uint64_t node : joints) {
    chain.joints.push_back({.node = node, .gravity_power = 2.0f, .gravity_dir = {1.0f, 0.0f, 0.0f}, .drag_force = 0.3f});
  }
  asset.spring_chains = {chain};
  return asset;
}

// A world with the model requested and spawned, and the system under test.
struct MotionRig {
  // The handle is made from spawn.server, so spawn has to be declared before handle: members are
  // initialised in declaration order, whatever the initialiser list says.
  explicit MotionRig(model::GltfAsset asset) : handle(spawn.server.add(std::move(asset))) {
    requester = spawn.request(handle);
    // Spawns the scene's entities. The accessors below dereference what they look up without a
    // check, so they may be used only after this.
    spawn.run();
  }
  void frame(float dt) { motion.run(spawn.world, dt); }
  // Looked up anew on each call, because a respawn or an insert on the requester can move the
  // component. A reference should not be kept across either.
  SecondaryMotion& component() { return *spawn.world.get_mut<SecondaryMotion>(requester); }
  // The node must have been spawned: for one that was not, the empty optional would be
  // dereferenced. With the tail in a second scene that rules out nodes 3 and 4.
  EntityId node_entity(std::uint32_t node) const {
    const auto* instance = spawn.world.get<vesk_scene::gltf_spawn::GltfSceneInstance>(requester);
    return *vesk_scene::plan::entity_for_node(instance->spawned.by_path, node);
  }
  Transform3d& transform(std::uint32_t node) { return *spawn.world.get_mut<Transform3d>(node_entity(node)); }
  // Returns copies indexed by node, so a test can hold the pose from before a frame against the
  // one after it. It needs the five nodes spawned.
  std::vector<Transform3d> transforms() {
    std::vector<Transform3d> out;
    for (std::uint32_t node = 0; node < 5; ++node) out.push_back(transform(node));
    return out;
  }

  gltf_spawn_test::SpawnRig spawn;
  vesk_assets::AssetHandle handle;
  EntityId requester;
  SecondaryMotionSystem motion;
};

// Replaces the slot's model by a new object, as a finished reload does.
void replace_model_object(const vesk_assets::AssetServer& server, const vesk_assets::AssetHandle& handle,
                          model::GltfAsset asset) {
  // The slot is written under the state lock. Only its value changes, so the handle keeps its
  // index and generation and now leads to the new object.
  auto guard = server.lock_state();
  guard->slots[handle.index()].value = vesk_assets::SharedValue::of(std::move(asset));
}

TEST(SecondaryMotionSystem, RunsWholeFixedStepsAndDropsABacklogBeyondFour) {
  struct Case {
    const char* name;
    float dt;
    std::uint32_t steps;
    float accumulator_after;
  };
  // The second row is the cap: 0.1 s holds six steps of 1/60 s, four run, and an accumulator of 0
  // shows that the other two are not carried over. The third row is the opposite case, where half
  // a step is kept for a later frame.
  const std::vector<Case> cases = {
      {"one step's time", 1.0f / 60.0f, 1, 0.0f},
      {"six steps' time: four run, the rest is dropped", 0.1f, 4, 0.0f},
      {"half a step waits", 0.5f / 60.0f, 0, 0.5f / 60.0f},
      {"no time", 0.0f, 0, 0.0f},
      {"negative time counts as none", -1.0f, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MotionRig rig(hanging_model({1, 2, 3, 4}));
    const std::vector<Transform3d> spawned = rig.transforms();
    // Builds the solver without stepping it, so the copy taken below starts from the same state as
    // the one the system will step.
    rig.frame(0.0f);
    ASSERT_TRUE(rig.component().built()) << "set up on the first frame, even one without time";
    EXPECT_EQ(rig.transforms(), spawned) << "a frame without a step writes nothing";

    // What the step itself gives after `steps` steps from the spawned pose.
    spring::SpringSolver expected = *rig.component().solver;
    // The identity matrix and zero force match what the system passes for this rig, whose scene
    // entity was given neither a placement nor a force.
    spring::run_spring_steps(expected, vesk_math::Mat4::identity(), {}, c.steps);
    // The system returns before recording when no step is due, so the expected solver skips it
    // too. Otherwise last_written could differ in the rows with zero steps.
    if (c.steps > 0) spring::record_spring_outputs(expected);

    rig.frame(c.dt);
    const SecondaryMotion& motion = rig.component();
    EXPECT_FLOAT_EQ(motion.accumulator, c.accumulator_after);
    EXPECT_EQ(motion.solver->last_written, expected.last_written);
    EXPECT_EQ(motion.solver->chain_states, expected.chain_states);
    // Stops before node 4: it is the last joint of the chain, and the springs do not turn that
    // one.
    for (std::uint32_t node = 1; node < 4; ++node) {
      const Quat want = c.steps > 0 ? expected.last_written[node].rotation : spawned[node].rotation;
      EXPECT_EQ(rig.transform(node).rotation, want) << "node " << node;
    }
  }
}

// Each row makes the run stop at a different point: at the missing server, at the unloaded model,
// or at the missing scene instance.
TEST(SecondaryMotionSystem, LeavesScenesItCannotStepAsTheyAre) {
  struct Case {
    const char* name;
    bool with_server;
    bool loading;
    bool spawned;
  };
  const std::vector<Case> cases = {
      {"no asset server", false, false, true},
      {"the model still loading", true, true, true},
      {"the model loaded but not spawned yet", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gltf_spawn_test::FileServer files(0);  // inline: nothing loads until update()
    vesk_ecs::World world;
    // A copy of the same server goes into the world, so handles made through files.server are
    // valid for the system as well.
    if (c.with_server) world.insert_resource(vesk_assets::AssetServerResource{std::make_shared<vesk_assets::AssetServer>(files.server)});
    // update() is not called in this test, so the load stays pending. An added model is there at
    // once.
    const vesk_assets::AssetHandle handle =
        c.loading ? files.server.load<model::GltfAsset>("models/hair.glb") : files.server.add(hanging_model({1, 2, 3}));
    // The starting quarter step makes wrongly taken time visible: three frames of one step each
    // would change the component if they reached the step code.
    const EntityId entity = world.spawn(vesk_scene::gltf_spawn::GltfScene{handle, std::nullopt},
                                        SecondaryMotion{.external_force = {}, .accumulator = 0.25f / 60.0f});
    // An empty instance is enough, because both rows that insert it return before its entity map
    // is read.
    if (c.spawned) (void)world.insert(entity, vesk_scene::gltf_spawn::GltfSceneInstance{});

    SecondaryMotionSystem system;
    for (int frame = 0; frame < 3; ++frame) secondary_motion_system(world, system, 1.0f / 60.0f);
    const SecondaryMotion* motion = world.get<SecondaryMotion>(entity);
    // Compared exactly, since the value must not have been touched at all.
    EXPECT_EQ(motion->accumulator, 0.25f / 60.0f) << "the time does not pile up while skipped";
    EXPECT_FALSE(motion->built());
    EXPECT_FALSE(motion->error.has_value());
    // The query is created once a server is found, whether or not a scene could be stepped.
    EXPECT_EQ(system.built(), c.with_server);
  }
}

TEST(SecondaryMotionSystem, WritesOnlyTheRotationsOfJointsTheSpringsMove) {
  // Node 2 lies between the chain's joints 1 and 3: in the skeleton, not simulated.
  MotionRig rig(hanging_model({1, 3, 4}));
  const std::vector<Transform3d> spawned = rig.transforms();
  for (int frame = 0; frame < 5; ++frame) rig.frame(1.0f / 60.0f);
  const std::vector<Transform3d> moved = rig.transforms();
  for (std::uint32_t node = 0; node < 5; ++node) {
    SCOPED_TRACE(node);
    EXPECT_EQ(moved[node].translation, spawned[node].translation);
    EXPECT_EQ(moved[node].scale, spawned[node].scale);
    // Joint 4 ends the chain and is not turned, and node 0 lies outside it. That leaves 1 and 3 as
    // the joints whose rotation must change.
    const bool simulated = node == 1 || node == 3;
    EXPECT_EQ(moved[node].rotation != spawned[node].rotation, simulated);
    if (simulated) {
      // The dot product of a quaternion with itself is its squared length, so this checks that the
      // written rotation is still a unit one.
      EXPECT_NEAR(std::sqrt(vesk_anim::quat_dot(moved[node].rotation, moved[node].rotation)), 1.0f, 1e-6f);
    }
  }
}

TEST(SecondaryMotionSystem, TheSceneEntitysWorldMatrixPlacesTheSprings) {
  // Gravity is in world space: moving the model changes nothing, turning it changes the swing.
  const auto rotations_under = [](std::optional<vesk_math::Mat4> matrix) {
    MotionRig rig(hanging_model({1, 2, 3}));
    // Inserted before the first frame, so all three frames use the same placement. Without a
    // matrix the system falls back to the identity.
    if (matrix) (void)rig.spawn.world.insert(rig.requester, vesk_ecs::hierarchy::GlobalMatrix{*matrix});
    for (int frame = 0; frame < 3; ++frame) rig.frame(1.0f / 60.0f);
    return std::vector<Quat>{rig.transform(1).rotation, rig.transform(2).rotation};
  };
  vesk_math::Mat4 moved = vesk_math::Mat4::identity();
  // The first index is the column and the second the row, so column 3 holds the translation: here
  // 4 along x and -2 along z.
  moved.at(3, 0) = 4.0f;
  moved.at(3, 2) = -2.0f;
  vesk_math::Mat4 turned = vesk_math::Mat4::identity();  // a quarter turn about z
  // Column 0 becomes (0, 1), sending the model's x axis to world y, and column 1 becomes (-1, 0),
  // sending its y axis to world -x.
  turned.at(0, 0) = 0.0f;
  turned.at(0, 1) = 1.0f;
  turned.at(1, 0) = -1.0f;
  turned.at(1, 1) = 0.0f;
  const std::vector<Quat> unplaced = rotations_under(std::nullopt);
  const std::vector<Quat> translated = rotations_under(moved);
  for (std::size_t i = 0; i < unplaced.size(); ++i) {
    // A tolerance is needed here because the offset goes through float arithmetic and can change
    // the last bits. The identity case below is compared exactly.
    EXPECT_NEAR(translated[i].x, unplaced[i].x, 1e-5f);
    EXPECT_NEAR(translated[i].y, unplaced[i].y, 1e-5f);
    EXPECT_NEAR(translated[i].z, unplaced[i].z, 1e-5f);
    EXPECT_NEAR(translated[i].w, unplaced[i].w, 1e-5f);
  }
  EXPECT_EQ(rotations_under(vesk_math::Mat4::identity()), unplaced) << "an identity matrix is the same as none";
  // Under the quarter turn, world +x gravity points along the model's -y, the way the chain
  // already hangs. The sideways swing, a rotation about z, therefore differs from the unplaced
  // one.
  EXPECT_GT(std::abs(rotations_under(turned)[0].z - unplaced[0].z), 1e-3f);
}

TEST(SecondaryMotionSystem, TheComponentsExternalForceActsOnEveryJoint) {
  struct Case {
    const char* name;
    vesk_math::Vec3 force;
    bool swings;
  };
  const std::vector<Case> cases = {
      {"no force, no gravity: the chain hangs still", {}, false},
      {"a sideways force swings it", {3.0f, 0.0f, 0.0f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::GltfAsset asset = hanging_model({1, 2, 3});
    // With gravity off, the external force is the one thing left that can push the chain sideways.
    for (auto& joint : asset.spring_chains[0].joints) joint.gravity_power = 0.0f;
    MotionRig rig(std::move(asset));
    // Set before the first frame, and so before the solver exists. The set-up fills the solver or
    // the error and leaves the force alone.
    rig.component().external_force = c.force;
    const Quat spawned = rig.transform(2).rotation;
    for (int frame = 0; frame < 3; ++frame) rig.frame(1.0f / 60.0f);
    // A push along x on a chain hanging along y turns the joints about z, so z is the component to
    // watch. The threshold keeps rounding from counting as a swing.
    EXPECT_EQ(std::abs(rig.transform(2).rotation.z - spawned.z) > 1e-3f, c.swings);
  }
}

TEST(SecondaryMotionSystem, AnInputEqualToTheLastWrittenRotationIsTakenForTheRestPose) {
  struct Case {
    const char* name;
    std::optional<Quat> animated;  // none: the animator wrote what the springs wrote last
    bool rest_expected;
  };
  const Quat turned = vesk_anim::quat_normalise({0.0f, 0.0f, 0.2f, 1.0f});
  const std::vector<Case> cases = {
      {"the springs' own rotation", std::nullopt, true},
      {"an animated rotation", turned, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MotionRig rig(hanging_model({1, 2, 3}));
    rig.frame(1.0f / 60.0f);
    const Quat written = rig.component().solver->last_written[1].rotation;
    // Makes sure the transform really holds the springs' output, which the first row depends on:
    // that row leaves it as it is.
    ASSERT_EQ(rig.transform(1).rotation, written);
    if (c.animated) rig.transform(1).rotation = *c.animated;

    // The second frame gathers the input again, this time with a last written rotation to compare
    // it against.
    rig.frame(1.0f / 60.0f);
    const spring::SpringSolver& solver = *rig.component().solver;
    // Gravity has turned joint 1 away from rest by now, so finding the rest rotation here means it
    // was substituted, not read from the transform.
    EXPECT_EQ(solver.input_locals[1].rotation, c.rest_expected ? solver.rest[1].rotation : turned);
    EXPECT_EQ(solver.input_locals[1].translation, solver.rest[1].translation);
  }
}

TEST(SecondaryMotionSystem, ARefusedSetUpStaysRefusedUntilTheSceneIsRespawned) {
  // Siblings: node 4 is moved under node 0 beside node 1.
  model::GltfAsset refused = hanging_model({1, 4});
  // Moving node 4 takes three edits, since parent and children are stored separately: it leaves
  // node 3's list, gets node 0 as parent and joins node 0's list. The chain {1, 4} then joins two
  // siblings, and 4 is no descendant of 1.
  refused.nodes[3].children.clear();
  refused.nodes[4].parent = 0;
  refused.nodes[0].children.push_back(4);
  MotionRig rig(std::move(refused));
  rig.frame(1.0f / 60.0f);
  ASSERT_TRUE(rig.component().error.has_value());
  // The error counts in skeleton joints, not model nodes: nodes 2 and 3 are not part of this
  // skeleton, so node 4 is joint 2.
  EXPECT_EQ(*rig.component().error, (spring::SpringSetupError{spring::NotDescendant{.earlier = 1, .later = 2}}))
      << "joint indices of the compact skeleton: 0, then 1 and 4 at depth one";
  EXPECT_FALSE(rig.component().built());

  // The new model would be accepted, so a refusal that lasts through the next frames comes from
  // the stored error, not from a new attempt.
  replace_model_object(rig.spawn.server, rig.handle, hanging_model({1, 2, 3}));
  for (int frame = 0; frame < 3; ++frame) rig.frame(1.0f / 60.0f);
  EXPECT_TRUE(rig.component().error.has_value()) << "a changed model alone does not set up again";
  EXPECT_FALSE(rig.component().built());

  rig.spawn.run();  // the new model object is spawned again, which resets the component
  rig.frame(1.0f / 60.0f);
  EXPECT_FALSE(rig.component().error.has_value());
  ASSERT_TRUE(rig.component().built());
  // The solver has to point at the entities of the new spawn, not at those of the scene it
  // replaced.
  EXPECT_EQ(rig.component().solver->joint_entities[1].index, rig.node_entity(1).index);
  EXPECT_EQ(rig.transform(1).rotation, rig.component().solver->last_written[1].rotation);
}

// The chain starts at node 2, which is spawned, and goes on to 3 and 4, which are in the other
// scene. The error names node 3, the first one without an entity.
TEST(SecondaryMotionSystem, AJointNodeOutsideTheSpawnedSceneIsARecordedRefusal) {
  MotionRig rig(hanging_model({2, 3, 4}, /*tail_in_second_scene=*/true));
  // A frame without time is enough, because the set-up comes before the check for due steps.
  rig.frame(0.0f);
  ASSERT_TRUE(rig.component().error.has_value());
  EXPECT_EQ(*rig.component().error, (spring::SpringSetupError{spring::MissingNodeEntity{.node = 3}}));
  EXPECT_EQ(spring::setup_error_kind(*rig.component().error), 4u);
}

TEST(SecondaryMotionSystem, SpawnedNodeEntitiesAreIndexedByNodeAndSkipNestedPaths) {
  vesk_scene::plan::SpawnedScene spawned;
  spawned.by_path.emplace(vesk_scene::plan::NodePath{2}, EntityId{7, 3});
  spawned.by_path.emplace(vesk_scene::plan::NodePath{0}, EntityId{5, 1});
  // Two ids long, so it is skipped and slot 1 stays empty, although its first id is within the
  // model.
  spawned.by_path.emplace(vesk_scene::plan::NodePath{1, 0}, EntityId{9, 1});
  spawned.by_path.emplace(vesk_scene::plan::NodePath{6}, EntityId{11, 1});  // past the model
  // Paths were added with node 2 before node 0, yet each lands in the slot of its own id.
  const auto entities = spawned_node_entities(spawned, 3);
  const std::vector<std::optional<spring::JointEntity>> expected = {
      spring::JointEntity{.index = 5, .generation = 1}, std::nullopt, spring::JointEntity{.index = 7, .generation = 3}};
  EXPECT_EQ(entities, expected);
}

}  // namespace secondary_motion_system_test
