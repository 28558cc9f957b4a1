// The draw statistics a scene frame publishes: triangles from the main view's lists through the
// mesh arena's locations, and the preparation's and bundle cache's counters in the record's order.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "framework/gpu_render/frame_renderer/encode_stats.h"
#include "framework/gpu_render/mesh_store/mesh_store.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;

// Checks the statistics that scene_draw_stats() derives from a scene pass. Small meshes with a
// chosen number of indices go into a store, the store moves into the pass, and the main view's
// lists are then swapped case by case to compare triangle counts. Last, the pass's counters are
// set to distinct values to see where each one ends up. The pass is shared by these steps, so the
// store has to be in place before triangles can be counted.
mesh::MeshGpuData mesh_with_indices(std::uint32_t count) {
  mesh::MeshGpuData mesh;
  mesh.vertices.resize(count);
  mesh.indices.resize(count);
  std::iota(mesh.indices.begin(), mesh.indices.end(), 0u);
  return mesh;
}

TEST(SceneDrawStats, TrianglesPerListAndTheCountersInOrder) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  ScenePass pass(gpu.device, gpu.queue, SceneShaderConfig{});
  EXPECT_EQ(scene_draw_stats(pass), scene::SceneDrawStats{});  // no mesh arena yet: nothing drawn

  auto store = MeshStore::create(gpu.device, false);
  ASSERT_TRUE(store) << store.error();
  store->insert_static(gpu.device, 5, mesh_with_indices(7));  // floor(7 / 3) = 2 triangles
  store->insert_static(gpu.device, 6, mesh_with_indices(3));
  pass.meshes = SceneMeshes{std::move(*store), {}};

  const auto ranges = [](std::vector<DrawRange> opaque_static, std::vector<DrawRange> opaque_skinned,
                          std::vector<SortedDrawRange> transmissive, std::vector<SortedDrawRange> translucent,
                          std::vector<DrawRange> outline_static = {}) {
    ViewDrawRanges main;
    main.opaque_static = std::move(opaque_static);
    main.opaque_skinned = std::move(opaque_skinned);
    main.transmissive = std::move(transmissive);
    main.translucent = std::move(translucent);
    main.outline_static = std::move(outline_static);
    return main;
  };
  const auto draw = [](std::uint32_t mesh, std::uint32_t count) { return DrawRange{mesh, 0, 0, count}; };
  // The tag comes first and picks the lookup: 0 for static meshes, 1 for skinned ones.
  const auto sorted = [](std::uint32_t tag, std::uint32_t mesh, std::uint32_t count) {
    return SortedDrawRange{tag, mesh, 0, 0, count};
  };
  struct Case {
    const char* what;
    ViewDrawRanges main;
    std::uint64_t triangles;
  };
  // Triangles are rounded down per mesh before the instances multiply them: 7 indices and 10
  // instances give 2 x 10 = 20, not 70 / 3 = 23. In the class list case, mesh 6 adds 1 x 2 and
  // static mesh 5 adds 2 x 1, while mesh 5 tagged as skinned has no location and adds none.
  const Case cases[] = {
      {"7 indices, 10 instances", ranges({draw(5, 10)}, {}, {}, {}), 20},
      {"a mesh without a location adds none", ranges({draw(99, 4)}, {}, {}, {}), 0},
      {"a static mesh looked up as skinned is missing", ranges({}, {draw(5, 3)}, {}, {}), 0},
      {"class lists by their skinned tag", ranges({}, {}, {sorted(0, 6, 2)}, {sorted(0, 5, 1), sorted(1, 5, 8)}),
       2 + 2},
      {"outlines are not counted", ranges({}, {}, {}, {}, {draw(5, 10)}), 0},
  };
  for (const Case& test : cases) {
    pass.frame_lists.main = test.main;
    EXPECT_EQ(scene_draw_stats(pass).triangles, test.triangles) << test.what;
  }

  SceneDrawCounters& c = pass.frame_lists.counters;
  // Filled by position, so the order of the struct's fields matters. The values differ from one
  // another so that two swapped counters would show: the first eleven are expected in preparation,
  // the twelfth as missing baked draws.
  c = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100, 200};  // draw entries ... pipelines, missing baked, bytes
  pass.bundles.executed = 13;
  pass.bundles.built = 14;
  const scene::SceneDrawStats stats = scene_draw_stats(pass);
  EXPECT_EQ(stats.skinned_bytes_uploaded, 100u);
  EXPECT_EQ(stats.bytes_uploaded, 200u);
  EXPECT_EQ(stats.preparation, (std::array<std::uint32_t, 11>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(stats.bundle_executions, 13u);
  EXPECT_EQ(stats.bundles_built, 14u);
  EXPECT_EQ(stats.missing_baked_draws, 12u);
}

}  // namespace
