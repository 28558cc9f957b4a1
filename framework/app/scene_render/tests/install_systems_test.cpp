// Installing the scene-render systems: their phases, sets and order as a frame runs them, the
// state each keeps, the frame step the animation reads, and the world set-up that installs them
// only for 3D profiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/product_root/host_resources.h"
#include "framework/app/product_root/hosted_world_resources.h"
#include "framework/app/scene_layers/scene_layers.h"
#include "framework/app/scene_render/install_systems.h"
#include "framework/app/scene_render/scene_picking.h"
#include "framework/app/scene_render/scene_render_set.h"
#include "framework/app/scene_render/scene_world_setup.h"
#include "framework/app/scene_render/tests/scene_render_fixture.h"
#include "framework/assets/gltf/model/gltf_asset.h"
#include "framework/ecs/schedule/executor.h"
#include "framework/scene/animator/animator.h"
#include "framework/scene/gltf_spawn.h"
#include "framework/scene/gltf_spawn_components.h"
#include "framework/scene/spawn.h"

namespace install_systems_test {
namespace {

using namespace scene_render_fixture;
using vesk_app::scene_render::install_systems;
using vesk_app::scene_render::scene_render_state_builds;
using vesk_app::scene_render::SceneRenderSet;
using vesk_ecs::Phase;
using vesk_ecs::SystemLabel;
namespace model = vesk_assets::gltf::model;

// Runs just the two phases that hold the installed systems, in the order a frame has them.
void run_frame(vesk_ecs::World& world) {
  vesk_ecs::run_schedule_step(world, Phase::Late);
  vesk_ecs::run_schedule_step(world, Phase::Render);
}

// Every installed system appends its registration index to the log before it runs.
std::shared_ptr<std::vector<std::size_t>> log_system_runs(vesk_ecs::World& world) {
  // Each wrapped body holds a share of the log, so it stays valid for as long as either the world
  // or the test needs it.
  auto log = std::make_shared<std::vector<std::size_t>>();
  std::vector<vesk_ecs::System>& systems = world.schedule().systems;
  for (std::size_t i = 0; i < systems.size(); ++i) {
    // Throws, and so fails the test, if a system is not of the exclusive kind. Only systems
    // already registered are wrapped, so the installing has to come first.
    auto& exclusive = std::get<vesk_ecs::ExclusiveSystem>(systems[i].body);
    // The old body is copied into the new one. Captured by reference, it would be the wrapper
    // itself by the time it ran, and would call itself without end.
    exclusive.body = [inner = exclusive.body, i, log](vesk_ecs::World& w) {
      log->push_back(i);
      inner(w);
    };
  }
  return log;
}

std::vector<std::string> texts_of(const std::vector<SystemLabel>& labels) {
  std::vector<std::string> texts;
  for (const SystemLabel& label : labels) texts.push_back(label.text());
  return texts;
}

// Checks the registration itself without running anything, so a wrong phase or constraint is
// reported for the system that carries it and not as a wrong order later on.
TEST(InstallSystems, AddsSevenSystemsWithTheirPhasesSetsAndConstraints) {
  struct Row {
    Phase phase;
    std::vector<std::string> sets;
    std::vector<std::string> before;
  };
  // A row's position is the system's registration index, which the order test below also relies
  // on. Row 4 is the second propagation: it belongs to no set, so a system ordered against
  // "Propagate" is tied only to the one in Late.
  const std::vector<Row> table = {
      {Phase::Late, {"Spawn"}, {"Animate"}},     {Phase::Late, {"Animate"}, {"Propagate"}},
      {Phase::Late, {"Animate"}, {"Propagate"}}, {Phase::Late, {"Propagate"}, {"Pick"}},
      {Phase::Render, {}, {"Extract"}},          {Phase::Late, {"Pick"}, {}},
      {Phase::Render, {"Extract"}, {}},
  };
  vesk_ecs::World world;
  install_systems(world);
  const std::vector<vesk_ecs::System>& systems = world.schedule().systems;
  ASSERT_EQ(systems.size(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(systems[i].name, "vesk_app::scene_render::install_systems::{{closure}}");
    EXPECT_EQ(systems[i].phase, table[i].phase);
    // The first label is the system's own identity and the sets follow it. The list must not be
    // empty, because the next line steps past its first element.
    ASSERT_FALSE(systems[i].labels.empty());
    const std::vector<std::string> labels = texts_of(systems[i].labels);
    EXPECT_EQ(std::vector<std::string>(labels.begin() + 1, labels.end()), table[i].sets);
    EXPECT_EQ(texts_of(systems[i].before), table[i].before);
    EXPECT_TRUE(systems[i].after.empty());
  }
  // Each closure is a type of its own.
  for (std::size_t i = 0; i < systems.size(); ++i) {
    // The names are all equal, so the first label is what tells the systems apart. Every pair is
    // compared once.
    for (std::size_t j = i + 1; j < systems.size(); ++j) EXPECT_FALSE(systems[i].labels[0] == systems[j].labels[0]);
  }
  EXPECT_TRUE(world.resource_entry(vesk::type_identity<vesk_time::Time>()) == nullptr);
}

// Runs one copy and then two copies in a fresh world, because a second installation must neither
// share state with the first nor disturb its order.
TEST(InstallSystems, AFrameRunsThemInOrderAndKeepsEveryState) {
  for (const int installs : {1, 2}) {
    SCOPED_TRACE(installs);
    SceneWorld scene;
    for (int i = 0; i < installs; ++i) install_systems(scene.world);
    const auto log = log_system_runs(scene.world);
    // The counter belongs to the process and other tests move it too, so only the difference from
    // here on means anything.
    const std::uint64_t builds_before = scene_render_state_builds();

    vesk_ecs::run_schedule_step(scene.world, Phase::Late);
    // Per copy: spawn (0) before both animation systems (1, 2), those before propagation (3),
    // that before picking (5); the copies' positions interleave within each step.
    const auto position = [&](std::size_t index) {
      // An index that never ran gives the log's length and would look like the last to run. The
      // size checks around the order checks rule that out.
      return std::find(log->begin(), log->end(), index) - log->begin();
    };
    ASSERT_EQ(log->size(), 5u * installs);
    for (int copy = 0; copy < installs; ++copy) {
      // A copy takes seven consecutive indices, so the second one starts at 7 and its picking is
      // 12.
      const std::size_t base = 7 * static_cast<std::size_t>(copy);
      EXPECT_LT(position(base + 0), position(base + 1));
      EXPECT_LT(position(base + 0), position(base + 2));
      EXPECT_LT(position(base + 1), position(base + 3));
      EXPECT_LT(position(base + 2), position(base + 3));
      EXPECT_LT(position(base + 3), position(base + 5));
    }
    // Cleared so that the positions and the size below speak of the Render phase alone.
    log->clear();
    vesk_ecs::run_schedule_step(scene.world, Phase::Render);
    ASSERT_EQ(log->size(), 2u * installs);
    for (int copy = 0; copy < installs; ++copy) {
      const std::size_t base = 7 * static_cast<std::size_t>(copy);
      EXPECT_LT(position(base + 4), position(base + 6));
    }
    // Five states per copy were built in Late and two in Render, which makes 14 for two copies.
    EXPECT_EQ(scene_render_state_builds() - builds_before, 7u * installs);

    run_frame(scene.world);
    // The count has not moved over a second whole frame, so every state was kept. A system that
    // dropped its state after running would have built it anew here.
    EXPECT_EQ(scene_render_state_builds() - builds_before, 7u * installs);
    // Each copy of the extraction counts its own runs: two frames, two runs each.
    EXPECT_EQ(scene.world.get_resource<vesk_app::SceneRevision>()->value, 2u);
  }
}

// Under a requester, "mover", whose x runs from 0 to 2 over the clip "move" of one second.
model::GltfAsset moving_model() {
  model::GltfAsset asset;
  model::GltfNode mover;
  mover.name = "mover";
  asset.nodes = {mover};
  asset.scenes = {model::GltfAssetScene{.nodes = {0}}};
  asset.scene = 0;
  asset.animations = {model::GltfAnimation{
      .name = "move",
      .channels = {model::AnimationChannel{.node = 0,
                                           .path = model::ChannelPath::Translation,
                                           .times = {0.0f, 1.0f},
                                           .output = model::Vec3Keys{.values = {{0, 0, 0}, {2, 0, 0}}}}},
      .duration = 1.0f}};
  return asset;
}

// The clip moves 2 units in one second, so the distance covered shows how much time the animation
// was given. Without a time resource the animation must stand still and not fall back to a step of
// its own.
TEST(InstallSystems, AnimationStepsByTheTimeStepOrNotAtAllWithoutTime) {
  struct Case {
    const char* name;
    bool with_time;
  };
  for (const Case c : {Case{"with time", true}, Case{"without time", false}}) {
    SCOPED_TRACE(c.name);
    SceneWorld scene;
    // Inserted once and not advanced by the test. The fixed step alone has to drive the clip.
    if (c.with_time) scene.world.insert_resource(vesk_time::Time{1.0 / 60.0, 0.0, 0});
    install_systems(scene.world);
    vesk_scene::animator::Animator animator;
    animator.play(0, vesk_anim::Clip{vesk_anim::ClipName{"move"}}, false);
    const EntityId requester =
        scene.world.spawn(vesk_scene::gltf_spawn::GltfScene{scene.server->add(moving_model()), {}}, std::move(animator));
    for (int frame = 0; frame < 4; ++frame) run_frame(scene.world);

    const auto* instance = scene.world.get<vesk_scene::gltf_spawn::GltfSceneInstance>(requester);
    ASSERT_NE(instance, nullptr);
    // Node 0 is the model's only node. A node without an entity makes value() throw, so a failed
    // spawn cannot pass for a mover that stands still.
    const EntityId mover = vesk_scene::plan::entity_for_node(instance->spawned.by_path, 0).value();
    const float x = scene.world.get<vesk_math::Transform3d>(mover)->translation.x;
    if (c.with_time) {
      EXPECT_GT(x, 0.0f);
      // Four steps of 1/60 s at 2 units a second come to about 0.133. This is a bound and not an
      // exact value, so the test does not depend on which frame the clip starts in; the small
      // addend absorbs float rounding.
      EXPECT_LE(x, 4.0f * 2.0f / 60.0f + 1e-5f);
    } else {
      EXPECT_EQ(x, 0.0f);
    }
  }
}

// The profiles tested lie on both sides of the limit: 2 is the last without a scene and 3 the
// first with one.
TEST(SceneWorldSetup, InstallsTheSystemsOnlyAboveProfileTwo) {
  for (const std::uint8_t profile : {0, 1, 2, 3}) {
    SCOPED_TRACE(static_cast<int>(profile));
    vesk_ecs::World world;
    // Starts as false, so the expectation below also fails if the callback is never called.
    bool application_systems_saw_no_profile = false;
    (void)vesk_app::scene_render::setup_scene_world(world, profile, [&](vesk_ecs::World& w) {
      application_systems_saw_no_profile = w.get_resource<vesk_app::GameProfile>() == nullptr;
    });
    EXPECT_TRUE(application_systems_saw_no_profile);
    EXPECT_EQ(world.get_resource<vesk_app::GameProfile>()->value, profile);
    EXPECT_EQ(*world.get_resource<vesk_app::Accessibility>(), vesk_app::Accessibility::default_value());
    const vesk_time::Time* time = world.get_resource<vesk_time::Time>();
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->fixed_step, 1.0 / 60.0);
    EXPECT_EQ(time->elapsed, 0.0);
    EXPECT_EQ(time->ticks, 0u);

    // The viewport is valid but there are no events. Picking then publishes an empty list, which
    // is enough for the presence check below.
    world.insert_resource(vesk_app::HostInput{{}, {1, 0, 0, 100, 100}});
    run_frame(world);
    run_frame(world);
    const bool scene_world = profile > 2;
    // The callback registers nothing, so the whole schedule comes from the scene-render
    // installation.
    EXPECT_EQ(world.schedule().systems.size(), scene_world ? 7u : 0u);
    EXPECT_EQ(world.get_resource<vesk_app::scene_render::ScenePicks>() != nullptr, scene_world);
    EXPECT_EQ(world.get_resource<vesk_app::SceneRevision>() != nullptr, scene_world);
    // Nothing has been drawn, yet the statistics exist: extraction publishes them before it looks
    // for a server or a camera.
    EXPECT_EQ(world.get_resource<vesk_render::scene::SceneDrawStats>() != nullptr, scene_world);
    if (!scene_world) {
      EXPECT_EQ(world.get_resource<vesk_render::scene::SceneFrame>(), nullptr);
    }
  }
}

}  // namespace
}  // namespace install_systems_test
