/*
 * Times one spring step of a head of hair in two ways: through SecondaryMotionSystem over a world,
 * and as a bare spring_bone_step on a copy of the solver which that system built. The gap between
 * them is the cost of the system around the solver. HairScene spawns the model, sets an external
 * force and runs the system once with no time passing, so the set-up is done before timing starts.
 * Both benchmarks skip if the solver was not built, and both report steps per millisecond.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "framework/anim/spring/spring_frame.h"
#include "framework/anim/spring/spring_step.h"
#include "framework/assets/asset_server.h"
#include "framework/assets/asset_server_resource.h"
#include "framework/ecs/world.h"
#include "framework/scene/gltf_spawn.h"
#include "framework/scene/secondary_motion/secondary_motion_system.h"

namespace {

namespace model = vesk_assets::gltf::model;
using vesk_scene::secondary_motion::SecondaryMotion;

// A root, then 20 chains of 8 nodes hanging from it, each chain one spring over all 10 colliders
// (spheres and capsules on the root).
model::GltfAsset hair_model() {
  model::GltfAsset asset;
  asset.nodes.push_back(model::GltfNode{.name = "root"});
  for (std::uint64_t c = 0; c < 20; ++c) {
    model::SpringChain spring;
    for (std::uint64_t j = 0; j < 8; ++j) {
      // Taken before the node is pushed, so it is the index the node will get. Chain c starts at 1
      // + 8c: chain 0 holds nodes 1 to 8, chain 1 starts at 9.
      const std::uint64_t index = asset.nodes.size();
      model::GltfNode node;
      // The first node of a chain hangs from the root, the others from the node pushed just
      // before.
      node.parent = j == 0 ? 0 : index - 1;
      asset.nodes[*node.parent].children.push_back(index);
      const float angle = static_cast<float>(c);
      // Chain roots sit on a unit circle at height 1, c radians round; each further node goes 0.2
      // down and 0.05 along z.
      node.translation = j == 0 ? vesk_math::Vec3{std::cos(angle), 1.0f, std::sin(angle)} : vesk_math::Vec3{0.0f, -0.2f, 0.05f};
      asset.nodes.push_back(node);
      spring.joints.push_back(
          {.node = index, .hit_radius = 0.02f, .stiffness = 1.0f, .gravity_power = 1.0f, .drag_force = 0.4f});
    }
    // These are indices into spring_colliders, which is filled after this loop, so the count here
    // must match the one there.
    for (std::uint64_t k = 0; k < 10; ++k) spring.colliders.push_back(k);
    asset.spring_chains.push_back(std::move(spring));
  }
  for (std::uint64_t k = 0; k < 10; ++k) {
    const float a = static_cast<float>(k);
    const model::Float3 offset{std::cos(a) * 0.5f, 0.2f * a - 1.0f, std::sin(a) * 0.5f};
    model::SpringShape shape = model::SpringSphere{.offset = offset, .radius = 0.1f, .inside = false};
    // Odd k replaces the sphere with a capsule, giving five of each.
    if (k % 2 == 1) shape = model::SpringCapsule{.offset = offset, .tail = {0.1f, 0.3f, 0.0f}, .radius = 0.15f, .inside = false};
    asset.spring_colliders.push_back({.node = 0, .shape = shape});
  }
  asset.scenes = {model::GltfAssetScene{.nodes = {0}}};
  asset.scene = 0;
  return asset;
}

struct HairScene {
  // The order matters: the spawn run must come before the force is set, because the component is
  // dereferenced without a check, and the force is in place before the motion first runs.
  HairScene() {
    world.insert_resource(vesk_assets::AssetServerResource{std::make_shared<vesk_assets::AssetServer>(server)});
    requester = world.spawn(vesk_scene::gltf_spawn::GltfScene{server.add(hair_model()), std::nullopt});
    spawn.run(world);
    world.get_mut<SecondaryMotion>(requester)->external_force = {0.1f, 0.0f, 0.0f};
    motion.run(world, 0.0f);  // sets up
  }
  vesk_assets::AssetServer server;
  vesk_ecs::World world;
  vesk_scene::gltf_spawn::GltfSpawnSystem spawn;
  vesk_scene::secondary_motion::SecondaryMotionSystem motion;
  vesk_ecs::EntityId requester;
};

// Counts one step per iteration, so callers must do just one. Dividing by 1000 turns a rate per
// second into one per millisecond: 50,000 iterations in one second give 50.
void report_steps(benchmark::State& state) {
  state.counters["steps_per_ms"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
}

void BM_SecondaryMotionFrameOfOneStep(benchmark::State& state) {
  HairScene scene;
  if (!scene.world.get<SecondaryMotion>(scene.requester)->built()) {
    state.SkipWithError("the spring set-up was refused");
    return;
  }
  for (auto _ : state) {
    scene.motion.run(scene.world, vesk_anim::spring::kSpringStep);
    // Makes the compiler treat the world's memory as read, so the writes of the step are not
    // dropped.
    benchmark::ClobberMemory();
  }
  report_steps(state);
}
BENCHMARK(BM_SecondaryMotionFrameOfOneStep);

void BM_SpringStepAloneOverTheSameSolver(benchmark::State& state) {
  HairScene scene;
  const SecondaryMotion* motion = scene.world.get<SecondaryMotion>(scene.requester);
  if (!motion->built()) {
    state.SkipWithError("the spring set-up was refused");
    return;
  }
  // A copy, so the stepping moves this solver on from one iteration to the next and leaves the one
  // in the world as it was.
  vesk_anim::spring::SpringSolver solver = *motion->solver;
  const vesk_math::Mat4 identity = vesk_math::Mat4::identity();
  for (auto _ : state) {
    vesk_anim::spring::spring_bone_step(solver, identity, vesk_math::Quat{}, motion->external_force);
    benchmark::DoNotOptimize(solver.work_locals.data());
  }
  report_steps(state);
}
BENCHMARK(BM_SpringStepAloneOverTheSameSolver);

}  // namespace
