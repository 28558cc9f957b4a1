// The animator system over spawned glTF scenes and skinned scenes: when it advances, what it
// binds and when, and which fragments it writes.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/assets/asset_server_resource.h"
#include "framework/math/transform.h"
#include "framework/render/scene/morph_weights.h"
#include "framework/scene/animator/animator_system.h"
#include "framework/scene/animator/skinned_scene.h"
#include "framework/scene/spawn.h"
#include "framework/scene/tests/gltf_spawn_test_models.h"

namespace animator_system_test {

using vesk_ecs::EntityId;
using vesk_math::Transform3d;
using vesk_render::scene::MorphWeights;
using vesk_scene::animator::Animator;
using vesk_scene::animator::AnimatorSystem;
namespace model = vesk_assets::gltf::model;

// Leaves children empty: only the parent link is set here, so a caller that builds a tree must
// fill in the other direction itself. x becomes the node's starting translation; y and z start at
// 0.
model::GltfNode named_node(const char* name, std::optional<std::uint64_t> parent, float x = 0.0f) {
  model::GltfNode node;
  node.name = name;
  node.parent = parent;
  node.translation = {x, 0.0f, 0.0f};
  return node;
}

// Under "root": "mover", whose x runs 0 to 2 over the clip "move" of one second; "still", which
// no channel touches; "face" and "plain", whose two morph weights run from (0, 1) to (1, 0).
model::GltfAsset animated_model(const char* mover_name = "mover") {
  // Node indices follow the order of the list: root 0, mover 1, still 2, face 3, plain 4. The
  // channels and the tests address nodes by these numbers, so a node inserted in the middle would
  // shift them all.
  model::GltfAsset asset;
  asset.nodes = {named_node("root", std::nullopt), named_node(mover_name, 0), named_node("still", 0, 5.0f),
                 named_node("face", 0), named_node("plain", 0)};
  // Repeats from the parent's side the links that named_node stored in each child; the two must
  // agree.
  asset.nodes[0].children = {1, 2, 3, 4};
  asset.scenes = {model::GltfAssetScene{.nodes = {0}}};
  asset.scene = 0;
  // The four values are two keys of width 2 laid end to end: (0, 1) at time 0 and (1, 0) at time
  // 1. Halfway through, both weights are therefore 0.5.
  const auto weights = [](std::uint64_t node) {
    return model::AnimationChannel{.node = node,
                                   .path = model::ChannelPath::Weights,
                                   .times = {0.0f, 1.0f},
                                   .output = model::WeightKeys{.width = 2, .values = {0.0f, 1.0f, 1.0f, 0.0f}}};
  };
  asset.animations = {model::GltfAnimation{
      .name = "move",
      .channels = {model::AnimationChannel{.node = 1,
                                           .path = model::ChannelPath::Translation,
                                           .times = {0.0f, 1.0f},
                                           .output = model::Vec3Keys{.values = {{0, 0, 0}, {2, 0, 0}}}},
                   weights(3), weights(4)},
      .duration = 1.0f}};
  return asset;
}

vesk_anim::AnimMotion clip(const char* name) { return vesk_anim::Clip{vesk_anim::ClipName{name}}; }

// Plays on layer 0, which is why the tests read the time from layers[0].states[0]. Without looping
// the clip ends after its duration, and the first scene test relies on that for its Finished
// event.
Animator playing(const char* name, bool looping = false) {
  Animator animator;
  animator.play(0, clip(name), looping);
  return animator;
}

void replace_model(const vesk_assets::AssetServer& server, const vesk_assets::AssetHandle& handle,
                   model::GltfAsset asset) {
  // The guard lives to the end of the function, so the slot is replaced under the server's lock.
  // Writing into the slot that the handle already points to keeps the handle valid, so a requester
  // sees a changed model without a new request.
  auto guard = server.lock_state();
  guard->slots[handle.index()].value = vesk_assets::SharedValue::of(std::move(asset));
}

// A spawned animated model under a requester that plays "move" once.
struct GltfRig {
  // Members are initialised in the order of declaration: the handle needs the server inside spawn,
  // and the requester needs the handle.
  gltf_spawn_test::SpawnRig spawn;
  vesk_assets::AssetHandle handle = spawn.server.add(animated_model());
  EntityId requester = spawn.request(handle);
  AnimatorSystem system;

  // The scene is spawned before the animator is inserted, so the nodes exist but nothing is bound
  // yet. A test can still change the world between construction and its first run, which is when
  // binding happens.
  GltfRig() {
    spawn.run();
    (void)spawn.world.insert(requester, playing("move"));
  }
  // Looks the node up in the current instance on each call, so after a respawn the same index
  // gives the new entity. The requester must have a spawned instance, since neither the pointer
  // nor the lookup result is checked.
  EntityId node(std::uint32_t index) const {
    const auto* instance = spawn.world.get<vesk_scene::gltf_spawn::GltfSceneInstance>(requester);
    return vesk_scene::plan::entity_for_node(instance->spawned.by_path, index).value();
  }
  const Transform3d& transform(std::uint32_t index) const { return *spawn.world.get<Transform3d>(node(index)); }
  const Animator& animator() const { return *spawn.world.get<Animator>(requester); }
  void run(float dt) { system.run(spawn.world, dt); }
};

// Each case leaves out something different that playback needs, and the animator must stay exactly
// as it was inserted: time 0, no events, no binding.
TEST(AnimatorSystem, AnAnimatorWithoutAPlayableSceneNeverAdvances) {
  struct Case {
    const char* what;
    bool with_request;
    bool with_server;
  };
  for (const Case c : {Case{"no scene", false, true}, Case{"requested, not spawned", true, true},
                       Case{"no asset server", true, false}}) {
    vesk_ecs::World world;
    vesk_assets::AssetServer server;
    if (c.with_server) world.insert_resource(vesk_assets::AssetServerResource{std::make_shared<vesk_assets::AssetServer>(server)});
    const EntityId entity = world.spawn(playing("move"));
    if (c.with_request) (void)world.insert(entity, vesk_scene::gltf_spawn::GltfScene{server.add(animated_model()), {}});
    AnimatorSystem system;
    // The two steps add up to 1.2 seconds, more than the one second clip. An animator that
    // advanced by mistake would show it in its time and would also have reached the end of the
    // clip.
    system.run(world, 0.5f);
    system.run(world, 0.7f);
    const Animator& animator = *world.get<Animator>(entity);
    EXPECT_EQ(animator.layers[0].states[0].time, 0.0f) << c.what;
    EXPECT_TRUE(animator.events.empty()) << c.what;
    EXPECT_FALSE(animator.node_entities.has_value()) << c.what;
  }
}

// Before the first run, "face" gets weights that differ from the clip's first key and "plain"
// loses its weights. This separates three things: what is recorded at binding, what is written
// each frame, and what must not be added.
TEST(AnimatorSystem, WritesOnlyAnimatedNodesAndMorphWeightsWhereTheEntityHasThem) {
  GltfRig rig;
  (void)rig.spawn.world.insert(rig.node(3), MorphWeights{{0.5f, 0.5f}});
  (void)rig.spawn.world.remove<MorphWeights>(rig.node(4));
  // A quarter of the way from 0 to 2 puts the mover at x = 0.5.
  rig.run(0.25f);
  ASSERT_TRUE(rig.animator().node_entities.has_value());
  EXPECT_EQ(rig.animator().bound_names,
            (std::vector<std::optional<std::string>>{"root", "mover", "still", "face", "plain"}));
  EXPECT_EQ(rig.animator().rest[3]->weights, (std::vector<float>{0.5f, 0.5f})) << "taken when bound";
  EXPECT_FLOAT_EQ(rig.transform(1).translation.x, 0.5f);

  // What other code gives a node no channel drives stays.
  rig.spawn.world.get_mut<Transform3d>(rig.node(2))->translation.y = 7.0f;
  // The total is now 0.5 seconds: the mover is at 1 and the weights are halfway between (0, 1) and
  // (1, 0).
  rig.run(0.25f);
  EXPECT_FLOAT_EQ(rig.transform(1).translation.x, 1.0f);
  // x is still the 5 from the model and y is the 7 set above, so neither a channel nor the
  // recorded rest pose was written over this node.
  EXPECT_EQ(rig.transform(2).translation, (vesk_math::Vec3{5.0f, 7.0f, 0.0f}));
  const MorphWeights* face = rig.spawn.world.get<MorphWeights>(rig.node(3));
  ASSERT_NE(face, nullptr);
  ASSERT_EQ(face->weights.size(), 2u);
  EXPECT_FLOAT_EQ(face->weights[0], 0.5f);
  EXPECT_FLOAT_EQ(face->weights[1], 0.5f);
  EXPECT_EQ(rig.spawn.world.get<MorphWeights>(rig.node(4)), nullptr) << "never added";

  // This takes the time to 1.5 seconds, past the end. The values hold at the last key, with x = 2,
  // and the clip reports Finished once.
  rig.run(1.0f);
  EXPECT_FLOAT_EQ(rig.transform(1).translation.x, 2.0f);
  // The weight 1 differs from the 0.5 that the node was given at the start, so it can only come
  // from the clip.
  EXPECT_FLOAT_EQ(rig.spawn.world.get<MorphWeights>(rig.node(3))->weights[0], 1.0f);
  EXPECT_EQ(rig.spawn.world.get_mut<Animator>(rig.requester)->take_events(),
            std::vector<vesk_scene::animator::AnimatorEvent>{vesk_scene::animator::animator_event::Finished{}});
}

// The mover's entity is gone before the first run and another entity sits in its slot, so a system
// that compared only the slot index would move the newcomer.
TEST(AnimatorSystem, ANodeDespawnedBeforeBindingIsNeverWritten) {
  GltfRig rig;
  const EntityId gone = rig.node(1);
  rig.spawn.world.despawn(gone);
  const EntityId newcomer = rig.spawn.world.spawn(Transform3d{});
  ASSERT_EQ(newcomer.index, gone.index) << "the newcomer must reuse the freed slot for the generation guard to matter";
  rig.run(0.5f);
  rig.run(0.5f);
  const Animator& animator = rig.animator();
  ASSERT_TRUE(animator.node_entities.has_value());
  // The node still counts as found, because the spawned scene keeps its old id. What marks it as
  // gone is the missing rest pose.
  EXPECT_TRUE((*animator.node_entities)[1].found);
  EXPECT_FALSE(animator.rest[1].has_value());
  // Written by mistake, the newcomer would stand at x = 2 after these two runs instead of at the
  // default transform.
  EXPECT_EQ(*rig.spawn.world.get<Transform3d>(newcomer), Transform3d{});
  EXPECT_GT(animator.layers[0].states[0].time, 0.0f) << "the rest of the scene still plays";
}

// A remap is kept only if its names equal the bound names one for one. The refused cases cover a
// missing name, a shorter list and a difference in letter case.
TEST(AnimatorSystem, BindingDropsARemapForOtherNodesAndKeepsAMatchingOne) {
  struct Case {
    std::vector<std::optional<std::string>> remap_names;
    bool kept;
  };
  for (const Case& c : {Case{{"root", "mover", "still", "face", "plain"}, true},
                        Case{{"root", "mover", "still", "face", std::nullopt}, false},
                        Case{{"root", "mover", "still", "face"}, false},
                        Case{{"root", "Mover", "still", "face", "plain"}, false}}) {
    GltfRig rig;
    // Must be set before the first run, because that run does the binding and compares the names.
    rig.spawn.world.get_mut<Animator>(rig.requester)->remap = vesk_anim::PoseRemap{.node_names = c.remap_names};
    rig.run(0.1f);
    EXPECT_EQ(rig.animator().remap.has_value(), c.kept) << c.remap_names.size();
  }
}

TEST(AnimatorSystem, BindsOnceUntilARespawnClearsTheBinding) {
  GltfRig rig;
  rig.run(0.25f);
  // A copy, since the animator's own list is cleared and rebuilt later in the test.
  const std::vector<vesk_scene::animator::NodeEntity> first = *rig.animator().node_entities;
  // Taken now because node(1) follows the instance and will name a different entity after the
  // respawn.
  const EntityId old_mover = rig.node(1);

  // A changed model alone does not rebind: the animator stays on the nodes it was bound to.
  replace_model(rig.spawn.server, rig.handle, animated_model("renamed"));
  rig.run(0.25f);
  EXPECT_EQ(*rig.animator().node_entities, first);
  EXPECT_EQ((*rig.animator().bound_names)[1], std::optional<std::string>("mover"));
  EXPECT_FLOAT_EQ(rig.spawn.world.get<Transform3d>(old_mover)->translation.x, 1.0f);

  // The spawn system respawns the changed model and clears the binding; the next frame binds anew.
  rig.spawn.run();
  EXPECT_FALSE(rig.animator().node_entities.has_value());
  rig.run(0.25f);
  ASSERT_TRUE(rig.animator().node_entities.has_value());
  EXPECT_EQ((*rig.animator().node_entities)[1].entity, rig.node(1));
  EXPECT_NE(rig.node(1), old_mover);
  EXPECT_EQ((*rig.animator().bound_names)[1], std::optional<std::string>("renamed"));
  // Three steps of 0.25 seconds make 0.75, hence x = 1.5. Clearing the binding does not restart
  // the clip, and the channel addresses node 1 by index, so the new name does not detach it.
  EXPECT_FLOAT_EQ(rig.transform(1).translation.x, 1.5f);
}

// Three joints; the clip "lift" drives joints 0 and 1 to y = 1 and 2.
struct SkinnedRig {
  vesk_ecs::World world;
  std::vector<EntityId> joints;
  EntityId character;
  AnimatorSystem system;

  // With fewer than three entities the skeleton and the clip still have all their joints, and the
  // last ones have no entity to write to.
  explicit SkinnedRig(std::size_t joint_entities = 3) {
    auto skeleton = std::make_shared<std::vector<vesk_anim::SkeletonJoint>>(3);
    // The rest poses stand at x = 0, 10 and 20, so a joint that receives its rest pose can be told
    // from one that receives a track.
    for (std::size_t j = 0; j < 3; ++j) (*skeleton)[j].rest.translation = {static_cast<float>(j) * 10.0f, 0.0f, 0.0f};
    // With one key at time 0 the pose is the same at any time, so the tests need not work out
    // interpolated values.
    const auto track = [](std::uint16_t joint, float y) {
      return vesk_anim::JointTrack{.keys = {{.time = 0.0f, .transform = {.translation = {0.0f, y, 0.0f}}}},
                                   .joint = joint};
    };
    auto clips = std::make_shared<std::vector<vesk_anim::AnimClip>>(
        std::vector<vesk_anim::AnimClip>{{.name = "lift", .tracks = {track(0, 1.0f), track(1, 2.0f)}, .duration = 1.0f}});
    // z = 9 occurs in no rest pose and no track, so a joint that was never written is easy to
    // recognise.
    for (std::size_t j = 0; j < joint_entities; ++j) joints.push_back(world.spawn(Transform3d{.translation = {0, 0, 9}}));
    character = world.spawn(playing("lift", true));
    (void)world.insert(character, vesk_scene::skinned_spawn::SkinnedScene{
                                      .skeleton = skeleton,
                                      .clips = clips,
                                      .joint_entities = std::make_shared<std::vector<EntityId>>(joints)});
  }
  const Transform3d& joint(std::size_t j) const { return *world.get<Transform3d>(joints[j]); }
};

TEST(AnimatorSystem, ASkinnedSceneWritesTrackedJointsAndPendingOnesOnce) {
  SkinnedRig rig;
  // Joint 2 has no track and is written only because it is pending. Index 40 lies beyond the three
  // joints and must be dropped without effect.
  rig.world.get_mut<Animator>(rig.character)->pending_writes = {2, 40};
  rig.system.run(rig.world, 0.25f);
  EXPECT_EQ(rig.joint(0).translation, (vesk_math::Vec3{0.0f, 1.0f, 0.0f}));
  // The track replaces the whole translation: the x = 10 of the rest pose is gone.
  EXPECT_EQ(rig.joint(1).translation, (vesk_math::Vec3{0.0f, 2.0f, 0.0f}));
  EXPECT_EQ(rig.joint(2).translation, (vesk_math::Vec3{20.0f, 0.0f, 0.0f})) << "pending: the rest pose, once";
  EXPECT_TRUE(rig.world.get<Animator>(rig.character)->pending_writes.empty());
  EXPECT_FLOAT_EQ(rig.world.get<Animator>(rig.character)->layers[0].states[0].time, 0.25f);

  // The pending list is now empty, so a value set from outside must survive the next run.
  rig.world.get_mut<Transform3d>(rig.joints[2])->translation = {0.0f, 0.0f, 3.0f};
  rig.system.run(rig.world, 0.25f);
  EXPECT_EQ(rig.joint(2).translation, (vesk_math::Vec3{0.0f, 0.0f, 3.0f}));
}

// The clip also drives joint 1, which has no entity here; the run must skip it and still write
// joint 0.
TEST(AnimatorSystem, ASkinnedSceneWithFewerJointEntitiesWritesThoseItHas) {
  SkinnedRig rig(1);
  rig.system.run(rig.world, 0.25f);
  EXPECT_EQ(rig.joint(0).translation, (vesk_math::Vec3{0.0f, 1.0f, 0.0f}));
}

}  // namespace animator_system_test
