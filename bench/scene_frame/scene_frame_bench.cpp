// Extraction and picking, each beside its floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "framework/assets/asset_server.h"
#include "framework/ecs/hierarchy.h"
#include "framework/ecs/world.h"
#include "framework/math/transform.h"
#include "framework/render/material/material.h"
#include "framework/render/mesh/mesh_data.h"
#include "framework/render/pick/pick.h"
#include "framework/render/scene/extract.h"

namespace {

using namespace vesk_render::scene;
using vesk_ecs::EntityId;
using vesk_ecs::World;
using vesk_ecs::hierarchy::GlobalMatrix;
using vesk_math::Mat4;
using vesk_math::Vec3;

// A matrix that only moves: the other parts of the transform keep their defaults.
Mat4 at(float x, float y, float z) {
  vesk_math::Transform3d t;
  t.translation = {x, y, z};
  return vesk_math::transform3d_to_mat4(t);
}

// An asset server and a world with one camera at z = 50 and 10,000 mesh entities in the plane z =
// 0. The handles member keeps a copy of all 20 asset handles for as long as the scene lives, since
// the two local vectors end with the constructor.
struct BenchScene {
  vesk_assets::AssetServer server;
  World world;
  std::vector<vesk_assets::AssetHandle> handles;

  BenchScene() {
    Camera3d camera;
    world.spawn(camera, GlobalMatrix{at(0, 0, 50)});
    std::vector<vesk_assets::AssetHandle> meshes;
    std::vector<vesk_assets::AssetHandle> materials;
    for (int i = 0; i < 10; ++i) {
      vesk_render::mesh::MeshGpuData mesh;
      mesh.vertices.resize(3);
      meshes.push_back(server.add(std::move(mesh)));
      materials.push_back(server.add(vesk_render::material::Material{}));
    }
    for (int i = 0; i < 10000; ++i) {
      // Mesh and material use the same index, so there are 10 distinct pairs with 1,000 entities
      // each. Entity 1234 gets pair 4 and stands at x = 34, y = 12.
      world.spawn(Mesh3d{meshes[i % 10]}, MeshMaterial3d{materials[i % 10]},
                  GlobalMatrix{at(static_cast<float>(i % 100), static_cast<float>(i / 100), 0.0f)});
    }
    handles = meshes;
    handles.insert(handles.end(), materials.begin(), materials.end());
  }
};

void BM_ExtractSceneFrame(benchmark::State& state) {
  BenchScene scene;
  // Created once and reused by each extraction, so the cost of setting up the queries is not
  // timed.
  ExtractionQueries queries = ExtractionQueries::create(scene.world);
  for (auto _ : state) {
    std::optional<SceneFrame> frame = extract_scene_frame(queries, scene.world, scene.server);
    benchmark::DoNotOptimize(frame);
  }
  // The factor must match the number of mesh entities spawned by BenchScene, or the items per
  // second come out wrong.
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ExtractSceneFrame)->Unit(benchmark::kMicrosecond);

// The floor: the same query walked, each matrix copied into a list that grows as the draws do.
void BM_MeshQueryWalkCopyingMatrices(benchmark::State& state) {
  BenchScene scene;
  MeshDrawQuery query = MeshDrawQuery::create(scene.world);
  for (auto _ : state) {
    // Declared inside the loop so that each iteration starts without capacity and pays for the
    // growth again.
    std::vector<Mat4> matrices;
    query.query().for_each(scene.world, [&](EntityId, const Mesh3d&, const MeshMaterial3d*, const MeshMorphs*,
                                            const GlobalMatrix& global) { matrices.push_back(global.matrix); });
    benchmark::DoNotOptimize(matrices);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_MeshQueryWalkCopyingMatrices)->Unit(benchmark::kMicrosecond);

struct PickScene {
  vesk_render::mesh::MeshGpuData mesh;
  std::vector<vesk_render::pick::PickTarget> targets;
  // Two opposite corners are enough to give the mesh bounds from -1 to 1. Targets stand 3 apart,
  // 32 to a row, so boxes 2 wide leave a gap of 1 between them.
  PickScene() {
    mesh.vertices.resize(2);
    mesh.vertices[0].position = {-1.0f, -1.0f, -1.0f};
    mesh.vertices[1].position = {1.0f, 1.0f, 1.0f};
    for (std::uint32_t i = 0; i < 1000; ++i) {
      vesk_render::pick::PickTarget target;
      target.global = at(static_cast<float>(i % 32) * 3.0f, static_cast<float>(i / 32) * 3.0f, -10.0f);
      target.entity_index = i;
      targets.push_back(target);
    }
  }
};

void BM_PickRayBoxes(benchmark::State& state) {
  PickScene scene;
  // Kept across iterations, with the same lease and mesh in each call, so bounds cached early on
  // serve the later calls too.
  vesk_render::pick::BoundsCache bounds;
  // The ray runs down -z through (30, 30), the centre of target 330 (column 10, row 10: 10 * 32 +
  // 10), and passes beside the others.
  const vesk_render::pick::PickRay ray{{30.0f, 30.0f, 0.0f}, {0.0f, 0.0f, -1.0f}};
  for (auto _ : state) {
    // A fresh hit for each iteration, so that a result from the round before cannot influence this
    // one.
    vesk_render::pick::PickHit hit;
    for (const auto& target : scene.targets) pick_ray(bounds, {1, 1}, scene.mesh, target, ray, hit);
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PickRayBoxes)->Unit(benchmark::kMicrosecond);

// The floor: the slab test alone, with each box already placed in the ray's space.
void BM_BareSlabTest(benchmark::State& state) {
  PickScene scene;
  std::vector<std::array<Vec3, 2>> boxes;
  for (const auto& target : scene.targets) {
    // at(3, r) reads the translation. Adding and subtracting 1 gives the same box as the bounds of
    // PickScene's mesh, as the targets are only moved.
    const Vec3 c{target.global.at(3, 0), target.global.at(3, 1), target.global.at(3, 2)};
    boxes.push_back({Vec3{c.x - 1, c.y - 1, c.z - 1}, Vec3{c.x + 1, c.y + 1, c.z + 1}});
  }
  const Vec3 origin{30.0f, 30.0f, 0.0f};
  const Vec3 direction{0.0f, 0.0f, -1.0f};
  for (auto _ : state) {
    float best = std::numeric_limits<float>::infinity();
    for (const auto& box : boxes) {
      // Starting at 0 rejects boxes behind the origin, whose exit is negative, and gives distance
      // 0 when the ray starts inside a box.
      float entry = 0.0f;
      float exit = std::numeric_limits<float>::infinity();
      bool hit = true;
      const float o[3] = {origin.x, origin.y, origin.z};
      const float d[3] = {direction.x, direction.y, direction.z};
      const float lo[3] = {box[0].x, box[0].y, box[0].z};
      const float hi[3] = {box[1].x, box[1].y, box[1].z};
      for (int i = 0; i < 3 && hit; ++i) {
        // A ray parallel to this pair of planes would divide by zero, so the origin just has to
        // lie between them. This ray takes the branch for x and y.
        if (std::fabs(d[i]) < 1e-12f) {
          hit = o[i] >= lo[i] && o[i] <= hi[i];
          continue;
        }
        const float t1 = (lo[i] - o[i]) / d[i];
        const float t2 = (hi[i] - o[i]) / d[i];
        // With a negative direction the far plane comes first, so the two are ordered here. Target
        // 330 spans z from -11 to -9: t1 = 11, t2 = 9, hence entry 9 and exit 11.
        entry = std::fmax(entry, std::fmin(t1, t2));
        exit = std::fmin(exit, std::fmax(t1, t2));
        hit = exit >= entry;
      }
      if (hit) best = std::min(best, entry);
    }
    benchmark::DoNotOptimize(best);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BareSlabTest)->Unit(benchmark::kMicrosecond);

}  // namespace
