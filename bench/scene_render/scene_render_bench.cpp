/*
 * Times a Late step followed by a Render step over a world of 200 spawned models, once with the
 * scene render systems installed and once without them; the difference is what the systems add to
 * a frame. Both worlds get the same resources, models and camera. They differ in who spawns the
 * model nodes: the installed systems as the schedule runs, or one direct run of the spawn system.
 * The constructor takes three steps itself, so the timed loops start from a settled world.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "framework/app/product_root/host_resources.h"
#include "framework/app/scene_render/install_systems.h"
#include "framework/app/window_input/host_input.h"
#include "framework/assets/asset_server_resource.h"
#include "framework/assets/gltf/model/gltf_asset.h"
#include "framework/ecs/hierarchy.h"
#include "framework/ecs/schedule/executor.h"
#include "framework/render/scene/components.h"
#include "framework/scene/gltf_spawn.h"
#include "framework/scene/gltf_spawn_components.h"

namespace {

constexpr std::size_t kModels = 200;
namespace model = vesk_assets::gltf::model;

// A root over a camera-less mesh node: one triangle, placed off the root.
model::GltfAsset small_model() {
  model::GltfAsset asset;
  model::GltfPrimitive triangle;
  triangle.positions = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
  asset.meshes = {model::GltfMesh{.primitives = {triangle}}};
  model::GltfNode root;
  root.name = "root";
  root.children = {1};
  model::GltfNode body;
  body.name = "body";
  body.parent = 0;
  body.mesh = 0;
  body.translation = {0.0f, 1.0f, 0.0f};
  // The link is written on both sides, as a child of the root and as the parent of the body, and
  // both are indices into this list: 0 must stay the root and 1 the body.
  asset.nodes = {root, body};
  asset.scenes = {model::GltfAssetScene{.nodes = {0}}};
  asset.scene = 0;
  return asset;
}

struct BenchWorld {
  std::shared_ptr<vesk_assets::AssetServer> server = std::make_shared<vesk_assets::AssetServer>();
  vesk_ecs::World world;

  explicit BenchWorld(bool installed) {
    world.insert_resource(vesk_assets::AssetServerResource{server});
    world.insert_resource(vesk_time::Time{1.0 / 60.0, 0.0, 0});
    world.insert_resource(vesk_app::HostInput{{}, {1, 0, 0, 1280, 720}});
    const vesk_assets::AssetHandle handle = server->add(small_model());
    // All the models share one handle, so the asset exists once and only its spawned entities
    // multiply.
    for (std::size_t m = 0; m < kModels; ++m) world.spawn(vesk_scene::gltf_spawn::GltfScene{handle, {}});
    vesk_render::scene::Camera3d camera;
    world.spawn(camera, vesk_ecs::hierarchy::GlobalMatrix{});
    if (installed) {
      vesk_app::scene_render::install_systems(world);
    } else {
      // The same models spawned once, outside any schedule.
      vesk_scene::gltf_spawn::GltfSpawnSystem spawn;
      // The spawn system ends with this block, so later steps of this world carry no spawning
      // work.
      spawn.run(world);
    }
    // Past the spawning frame: what is timed is the steady state.
    for (int frame = 0; frame < 3; ++frame) step();
  }
  // One frame: Late runs before Render, the same order in the warm-up and in the timed loops.
  void step() {
    vesk_ecs::run_schedule_step(world, vesk_ecs::Phase::Late);
    vesk_ecs::run_schedule_step(world, vesk_ecs::Phase::Render);
  }
};

void BM_SceneFrameWithSystems(benchmark::State& state) {
  BenchWorld bench(true);
  for (auto _ : state) bench.step();
}
BENCHMARK(BM_SceneFrameWithSystems)->Unit(benchmark::kMicrosecond);

void BM_SceneFrameWithoutSystems(benchmark::State& state) {
  BenchWorld bench(false);
  for (auto _ : state) bench.step();
}
BENCHMARK(BM_SceneFrameWithoutSystems)->Unit(benchmark::kMicrosecond);

}  // namespace
