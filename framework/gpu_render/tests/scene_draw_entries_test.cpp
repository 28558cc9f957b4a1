// The frame's draw entries from a draw list: meshes the presenter must hold, spheres from the
// mesh bounds, render classes, previous models from the history and GPU-culling eligibility.
#include "framework/gpu_render/scene_draws/draw_entries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/gpu_render/tests/render_gpu.h"

namespace scene_draw_entries_test {

using namespace vesk_render;

constexpr AssetLease kMeshLease{3, 1};
// Has a key in the rig's map, but no mesh is ever inserted under that key, so the lookup gets past
// the map and fails in the store.
constexpr AssetLease kMissingLease{4, 1};

// A two-vertex mesh spanning (-1, -1, -1)..(1, 1, 1).
mesh::MeshGpuData cube_corners() {
  // The indices form a degenerate triangle, which is enough because the test looks at the bounds
  // and not at any drawn result.
  mesh::MeshGpuData mesh;
  mesh.vertices.resize(2);
  mesh.vertices[0].position = {-1, -1, -1};
  mesh.vertices[1].position = {1, 1, 1};
  mesh.indices = {0, 1, 1};
  return mesh;
}

// Owns everything build_draw_entries reads. A test changes the members first and then calls build,
// which gathers them anew each time.
struct Rig {
  MaterialRowMaps materials;
  MaterialTable table;
  TextureHandleMap textures;
  MorphShapeMap shapes;
  InstanceTable frame;
  MeshKeyMap keys{{kMeshLease, 10}, {kMissingLease, 11}};
  JointBoxMap boxes;
  FrameHistory history;
  MeshStore store;

  // Gives the material table one word and one record before the first build.
  explicit Rig(MeshStore made) : store(std::move(made)) {
    table.words = {0};
    table.records.resize(1);
  }
  std::expected<void, RenderError> build(std::vector<PreparedDraw>& out, const scene::FrameDrawList& list) {
    GatherResources resources{materials, table, textures, shapes};
    const DrawEntrySources sources{keys, store, boxes, history, true};
    return build_draw_entries(out, frame, list, resources, sources);
  }
};

TEST(SceneDrawEntries, InstancesBecomeEntriesInListOrder) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  auto store = MeshStore::create(gpu.device, false, {.static_vertices = 64, .skinned_vertices = 8,
                                                     .indices_u16 = 64, .indices_u32 = 64});
  ASSERT_TRUE(store) << store.error();
  Rig rig(std::move(*store));
  // Has to come before the build, which looks up key 10 in the store.
  rig.store.insert_static(gpu.device, 10, cube_corners());
  scene::FrameDrawList list;
  scene::Instance moved;
  moved.mesh = kMeshLease;
  moved.pick_id = 5;
  moved.transform.translation = {0, 0, -4};
  // Uneven on purpose, so the radius shows which axis is used.
  moved.transform.scale = {2, 1, 1};
  scene::Instance faint = moved;
  faint.pick_id = 6;
  // Only just below one, yet it must already move the instance to the translucent class.
  faint.tint.a = 0.9989f;
  list.instances = {moved, faint};
  vesk_math::Mat4 last = vesk_math::Mat4::identity();
  // Column 3 holds the translation, so this is a y of 7. Only pick id 5 gets a history entry; id 6
  // has none.
  last.at(3, 1) = 7.0f;
  rig.history.instances[5] = last;

  std::vector<PreparedDraw> draws;
  const auto built = rig.build(draws, list);
  ASSERT_TRUE(built) << to_string(built.error());
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].identity, 0u);
  EXPECT_EQ(draws[1].identity, 1u);
  EXPECT_EQ(draws[0].mesh, 10u);
  EXPECT_EQ(draws[0].centre, (vesk_math::Vec3{0, 0, -4}));
  // The box is 2 wide on each axis, so half its diagonal is sqrt(3), about 1.732. Times the
  // largest scale, 2, that gives about 3.464.
  EXPECT_FLOAT_EQ(draws[0].radius, std::sqrt(3.0f) * 2.0f) << "half the diagonal times the longest column";
  EXPECT_EQ(draws[0].kind, DrawClass::opaque);
  EXPECT_EQ(draws[1].kind, DrawClass::translucent);
  EXPECT_EQ(draws[0].previous_model, last);
  EXPECT_EQ(draws[1].previous_model.at(3, 2), -4.0f) << "no history: the current model";
  EXPECT_EQ(draws[0].gpu_culled, 1);
  // The two instances differ only in pick id and tint, neither of which may cost a second table
  // row.
  EXPECT_EQ(draws[0].row.instance.table_row, draws[1].row.instance.table_row);

  // A lease the presenter does not map, or maps to a mesh the store lacks.
  for (const AssetLease lease : {AssetLease{9, 9}, kMissingLease}) {
    scene::FrameDrawList missing;
    missing.instances.resize(1);
    missing.instances[0].mesh = lease;
    std::vector<PreparedDraw> none;
    const auto failed = rig.build(none, missing);
    ASSERT_FALSE(failed);
    // Both causes, an unknown lease and a key without a mesh, must give the same message.
    EXPECT_EQ(to_string(failed.error()),
              "mesh " + to_string(lease) + " is not uploaded to this presenter; upsert it first");
  }
}

}  // namespace scene_draw_entries_test
