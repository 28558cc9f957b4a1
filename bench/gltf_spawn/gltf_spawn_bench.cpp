// The glTF spawn of one model under 100 requesters: the first run (conversion, planning, spawning,
// then render components with the model's render data built once and shared) beside spawning the
// already converted document 100 times with spawn_document alone; and a run that finds every
// request unchanged, whose cost should be one version lookup per request.
// The planned pass's added-tick query still visits every archetype it matches, and a spawned
// hierarchy makes one archetype per parent, so that walk is most of what an unchanged run costs.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

#include "bench/common/ours_beside_reference.h"
#include "framework/assets/asset_server.h"
#include "framework/assets/asset_server_resource.h"
#include "framework/scene/gltf/document.h"
#include "framework/scene/gltf_spawn.h"
#include "framework/scene/scene_component_registry.h"
#include "framework/scene/spawn.h"

namespace {

namespace model = vesk_assets::gltf::model;
using vesk_scene::gltf_spawn::GltfScene;
using vesk_scene::gltf_spawn::GltfSpawnSystem;

constexpr int kNodes = 1000;
constexpr int kMeshes = 200;
constexpr int kRequesters = 100;

// A binary tree of nodes, each with one of the meshes (one triangle each).
model::GltfAsset generated_model() {
  model::GltfAsset asset;
  for (int m = 0; m < kMeshes; ++m) {
    model::GltfPrimitive primitive;
    const float z = static_cast<float>(m);
    primitive.positions = {{0.0f, 0.0f, z}, {1.0f, 0.0f, z}, {0.0f, 1.0f, z}};
    primitive.material = static_cast<std::uint64_t>(m % 4);
    asset.meshes.push_back(model::GltfMesh{.primitives = {primitive}});
  }
  asset.materials.resize(4);
  asset.nodes.resize(kNodes);
  for (int i = 0; i < kNodes; ++i) {
    model::GltfNode& node = asset.nodes[static_cast<std::size_t>(i)];
    node.mesh = static_cast<std::uint64_t>(i % kMeshes);
    node.translation = {static_cast<float>(i), 0.0f, 0.0f};
    if (i > 0) node.parent = static_cast<std::uint64_t>((i - 1) / 2);
    for (const int child : {2 * i + 1, 2 * i + 2}) {
      if (child < kNodes) node.children.push_back(static_cast<std::uint64_t>(child));
    }
  }
  asset.scenes = {model::GltfAssetScene{.nodes = {0}}};
  return asset;
}

struct SpawnWorld {
  explicit SpawnWorld(const vesk_assets::AssetServer& server, const vesk_assets::AssetHandle& handle) {
    world.insert_resource(vesk_assets::AssetServerResource{std::make_shared<vesk_assets::AssetServer>(server)});
    for (int r = 0; r < kRequesters; ++r) world.spawn(GltfScene{handle, std::nullopt});
  }
  vesk_ecs::World world;
  GltfSpawnSystem system;
};

void BM_FirstRunBesideSpawnDocument(benchmark::State& state) {
  const vesk_assets::AssetServer server;
  const vesk_assets::AssetHandle handle = server.add(generated_model());
  const auto asset = server.get<model::GltfAsset>(handle);
  const auto document = vesk_scene::gltf::gltf_to_scene_document(*asset, "memory:gltf/0", std::nullopt);
  if (!document) {
    state.SkipWithError("the generated model does not convert");
    return;
  }
  const auto registry = vesk_scene::registry::build_component_registry();
  bench_common::time_ours_beside_reference(
      state,
      [&] {
        SpawnWorld spawn(server, handle);
        spawn.system.run(spawn.world);
        benchmark::DoNotOptimize(spawn.world.entities().live_count());
      },
      [&] {
        vesk_ecs::World world;
        for (int r = 0; r < kRequesters; ++r) {
          auto spawned = vesk_scene::plan::spawn_document(world, registry, *document, {});
          benchmark::DoNotOptimize(spawned);
        }
      },
      bench_common::kMilliseconds);
  (void)server.lock_state();  // frees what the timed runs dropped
}
BENCHMARK(BM_FirstRunBesideSpawnDocument)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_UnchangedRun(benchmark::State& state) {
  const vesk_assets::AssetServer server;
  const vesk_assets::AssetHandle handle = server.add(generated_model());
  SpawnWorld spawn(server, handle);
  spawn.system.run(spawn.world);
  // The first run after a spawn plans the queries over the archetypes the spawn made; not timed.
  spawn.system.run(spawn.world);
  for (auto _ : state) spawn.system.run(spawn.world);
  state.counters["archetypes"] = static_cast<double>(spawn.world.archetypes().archetypes().size());
  state.counters["seconds_per_request"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRequesters,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UnchangedRun)->Unit(benchmark::kMicrosecond)->Iterations(8);

}  // namespace
