// The draw preparation over a scene pass built on the Null device, with every queue write seen:
// what it builds, where the frame blocks land, and that a refused frame writes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "framework/gpu_render/frame_renderer/frame_renderer_config.h"
#include "framework/gpu_render/scene_draws/scene_draws_prepare.h"
#include "framework/gpu_render/scene_pass/scene_frame_layout.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"
#include "framework/gpu_render/tests/scene_prepare_rig.h"
#include "framework/render/camera/frame_camera.h"

namespace scene_draws_prepare_test {

using namespace vesk_render;
namespace c = vesk_gpu::c;

using PrepareWrites = vesk_render_testing::QueueWrites;

// Reads a matrix out of the raw bytes of a recorded write. The copy goes through memcpy because a
// byte buffer promises no alignment for a Mat4. There is no bounds check, so the caller must know
// that at plus sizeof(Mat4) fits in the write.
vesk_math::Mat4 block_matrix(const PrepareWrites::Write& write, std::size_t at) {
  vesk_math::Mat4 m;
  std::memcpy(&m, write.bytes.data() + at, sizeof(m));
  return m;
}

// Fixture that fixes the pass configuration and the target size, so a test differs from its
// neighbours just by its draw list and the capture flag.
class ScenePrepare : public vesk_render_testing::ScenePrepareRig {
 protected:
  std::unique_ptr<ScenePass> make_pass() const {
    return ScenePrepareRig::make_pass(vesk_render_testing::shadowed_clustered_config(256));
  }

  std::expected<void, RenderError> prepare(ScenePass& pass, const scene::FrameDrawList& list, bool capture = false) const {
    // The aspect ratios expected in the camera layer test are worked out from this 320 by 180
    // size, so changing it here breaks them.
    return ScenePrepareRig::prepare(pass, list, 320, 180, capture);
  }

  // Mesh 40 in the store under lease (3, 1), one instance of it.
  static scene::FrameDrawList one_instance(ScenePass& pass, const vesk_gpu::Device& device) {
    // The instance carries a lease, not a mesh key, so two entries are needed: the triangle under
    // key 40, and the mapping from the lease to that key. Without the mapping the lease cannot be
    // resolved and prepare refuses the frame.
    insert_triangle(pass, device, 40, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}});
    pass.mesh_keys[AssetLease{3, 1}] = 40;
    scene::FrameDrawList list;
    scene::Instance instance;
    instance.mesh = AssetLease{3, 1};
    // The capture test looks up the instance in the history by this id.
    instance.pick_id = 9;
    list.instances.push_back(instance);
    return list;
  }
};

TEST_F(ScenePrepare, AFrameWithOnlyASkyFillsTheBlockAndPublishesEmptyLists) {
  if (!set_up()) return;
  auto pass = make_pass();
  ASSERT_TRUE(pass);
  scene::FrameDrawList list;
  list.sky = sky::FrameSky{};
  // Drops the writes recorded while the pass was being built, so the counts below belong to this
  // one prepare.
  PrepareWrites::clear();
  ASSERT_TRUE(prepare(*pass, list));
  const SceneFrameLists& lists = pass->frame_lists;
  EXPECT_TRUE(lists.draws.empty());
  EXPECT_TRUE(lists.main.opaque_static.empty() && lists.main.translucent.empty());
  EXPECT_EQ(lists.counters.draw_entries, 0u);
  const auto blocks = PrepareWrites::to(pass->frame->uniforms);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].offset, 0u);
  // This must be an ASSERT, since block_matrix on the next line copies without checking the
  // length.
  ASSERT_EQ(blocks[0].bytes.size(), frame_layout::block_bytes);
  EXPECT_EQ(block_matrix(blocks[0], frame_layout::view_proj), camera::camera_view_proj(list.camera));
  EXPECT_EQ(PrepareWrites::to(pass->frame->light2d).size(), 1u) << "the 2D lights are written every frame";
}

TEST_F(ScenePrepare, SoftParticleFlagsDecideWhetherInstancesBecomeDrawEntries) {
  if (!set_up()) return;
  auto pass = make_pass();
  ASSERT_TRUE(pass);
  struct Case {
    const char* what;
    std::uint8_t as_particles, only_particles;
    std::size_t draws;
  };
  // Asking for soft particles alone keeps the mesh draw. It goes away once the second flag is set
  // too, which is why the last row expects 0 draws.
  for (const Case& test : {Case{"drawn as meshes", 0, 0, 1}, Case{"also as soft particles", 1, 0, 1},
                           Case{"only as soft particles", 1, 1, 0}}) {
    scene::FrameDrawList list = one_instance(*pass, context->device);
    list.instances_as_soft_particles = test.as_particles;
    list.only_soft_particles = test.only_particles;
    // The same pass serves the three cases, so this also shows that the lists are rebuilt by each
    // prepare and not appended to: the last case must fall from 1 draw back to 0.
    ASSERT_TRUE(prepare(*pass, list)) << test.what;
    const SceneFrameLists& lists = pass->frame_lists;
    EXPECT_EQ(lists.draws.size(), test.draws) << test.what;
    EXPECT_EQ(lists.main.opaque_static.size(), test.draws) << test.what;
    EXPECT_EQ(lists.counters.instances_batched, test.draws) << test.what;
    EXPECT_TRUE(lists.shadow_cull_rows.empty()) << test.what;
    EXPECT_EQ(lists.counters.casters_tested, 0u) << test.what;
  }
}

TEST_F(ScenePrepare, TwoCameraLayersGiveThreeBlocksAndThreeViewRecords) {
  if (!set_up()) return;
  auto pass = make_pass();
  ASSERT_TRUE(pass);
  scene::FrameDrawList list = one_instance(*pass, context->device);
  camera::CameraLayer first;
  first.camera.eye = {5, 5, 5};
  // Covers the left half of the target, which gives this layer an aspect of 160 / 180, about 0.89,
  // against 1.78 for the second layer.
  first.viewport = camera::LayerViewport{0.0f, 0.0f, 0.5f, 1.0f};
  camera::CameraLayer second;
  second.camera.eye = {-3, 2, 9};
  second.mask = 2;
  list.camera_layers = {first, second};
  PrepareWrites::clear();
  ASSERT_TRUE(prepare(*pass, list));
  const SceneFrameLists& lists = pass->frame_lists;
  // These lists hold the two extra layers; the main view is kept apart from them and accounts for
  // the third uniform block.
  ASSERT_EQ(lists.layer_views.size(), 2u);
  ASSERT_EQ(lists.layers.size(), 2u);
  EXPECT_EQ(lists.layers[0].opaque_static.size(), 1u) << "layer 0 draws the mask-1 instance";
  EXPECT_TRUE(lists.layers[1].opaque_static.empty()) << "layer 1's mask 2 meets no instance";
  EXPECT_FLOAT_EQ(lists.layer_cameras[0].aspect, (0.5f * 320.0f) / 180.0f);
  EXPECT_FLOAT_EQ(lists.layer_cameras[1].aspect, 320.0f / 180.0f);
  // Blocks sit one uniform_slot apart: the main view at 0, layer 0 at one stride, layer 1 at two.
  // The order of the writes is checked along with the offsets.
  const std::uint64_t stride = pass->frame->uniform_slot;
  const auto blocks = PrepareWrites::to(pass->frame->uniforms);
  std::vector<std::uint64_t> offsets;
  for (const auto& block : blocks) offsets.push_back(block.offset);
  ASSERT_EQ(offsets, (std::vector<std::uint64_t>{0, stride, 2 * stride}));
  // Compared with the cameras stored in the lists, not with those of first and second, because
  // prepare gives the stored ones the aspect of their viewport.
  EXPECT_EQ(block_matrix(blocks[1], frame_layout::view_proj), camera::camera_view_proj(lists.layer_cameras[0]));
  EXPECT_EQ(block_matrix(blocks[2], frame_layout::view_proj), camera::camera_view_proj(lists.layer_cameras[1]));
}

TEST_F(ScenePrepare, ACaptureFrameRecordsNoHistory) {
  if (!set_up()) return;
  auto pass = make_pass();
  ASSERT_TRUE(pass);
  scene::FrameDrawList list = one_instance(*pass, context->device);
  list.reflection_mode = 1;
  ASSERT_TRUE(prepare(*pass, list, true));
  EXPECT_EQ(pass->frame_keep.history.valid, 0u);
  EXPECT_TRUE(pass->frame_keep.history.instances.empty());
  // The write log was not cleared in this test, so the last write to this pass's uniforms is taken
  // as the block of the capture frame.
  const auto blocks = PrepareWrites::to(pass->frame->uniforms);
  ASSERT_FALSE(blocks.empty());
  float screen[4];
  std::memcpy(screen, blocks.back().bytes.data() + frame_layout::screen, sizeof(screen));
  EXPECT_EQ(screen[0], 0.0f) << "no screen-space reflections";
  // The same pass and list without the capture flag do record history, which ties the empty
  // history above to the flag and not to the scene.
  ASSERT_TRUE(prepare(*pass, list, false));
  EXPECT_EQ(pass->frame_keep.history.valid, 1u);
  EXPECT_TRUE(pass->frame_keep.history.instances.contains(9u));
}

TEST_F(ScenePrepare, SkinnedDrawsWithoutSkinnedPipelinesFailBeforeAnyUpload) {
  if (!set_up()) return;
  auto pass = make_pass();
  ASSERT_TRUE(pass);
  // A device that refused every skinned kind: the pipelines know only the static ones.
  pass->pipelines.emplace([](const ScenePipelineDesc&) -> ScenePipelineResult { return vesk_gpu::RenderPipelineHandle{}; },
                          1, false);
  pass->pipelines->add_mesh_kind(MeshKind{});
  scene::FrameDrawList list = one_instance(*pass, context->device);
  list.skinned.push_back({.instance = list.instances[0]});
  PrepareWrites::clear();
  const auto refused = prepare(*pass, list);
  ASSERT_FALSE(refused);
  EXPECT_EQ(to_string(refused.error()), "render unavailable: this device refused the skinned mesh pipelines");
  {
    // The log is read directly here, across all buffers and not filtered to one by to(), so its
    // mutex is held for the check.
    std::lock_guard lock(PrepareWrites::mutex);
    EXPECT_TRUE(PrepareWrites::writes.empty()) << "nothing is uploaded";
  }
  EXPECT_EQ(pass->frame_keep.history.valid, 0u);
  EXPECT_TRUE(pass->frame_lists.draws.empty());
  // Retried on the same pass, to show that a refused frame does not leave it unusable.
  list.skinned.clear();
  EXPECT_TRUE(prepare(*pass, list)) << "the same device renders a list without skinned draws";
}

// Needs no device: the table is filled by hand and ordered directly. By old index the batches end
// up as 1, 3, 0, 4, 2.
TEST(ScenePrepareTable, BatchesTakeTheComparatorOrderGroupRowsAndRemappedReferences) {
  SceneFrameLists lists;
  auto batch = [](std::uint32_t mesh, std::uint32_t features, std::uint32_t count, BatchKind kind, std::uint8_t skinned) {
    return BatchRow{.mesh = mesh, .features = features, .count = count, .kind = static_cast<std::uint8_t>(kind), .skinned = skinned};
  };
  lists.gpu_table.batches = {batch(5, 0, 2, BatchKind::opaque, 1), batch(3, 0, 3, BatchKind::opaque, 0),
                             batch(3, 0, 1, BatchKind::shadow, 0), batch(1, 8, 4, BatchKind::opaque, 0),
                             batch(2, 0, 0, BatchKind::outline, 0)};
  // Both candidates name outline batch 4, but the first alone has has_outline set, so just that
  // reference may be rewritten.
  lists.gpu_table.opaque = {CandidateRecord{.has_outline = 1, .outline_batch = 4, .batch = 0},
                            CandidateRecord{.has_outline = 0, .outline_batch = 4, .batch = 3}};
  lists.gpu_table.sets[1].candidates = {CandidateRecord{.batch = 1}};
  lists.shadow_cull_rows = {ShadowCullRow{.batch = 2}};
  order_gpu_draw_table(lists);
  std::vector<std::uint32_t> meshes, first_rows;
  for (const BatchRow& row : lists.gpu_table.batches) {
    meshes.push_back(row.mesh);
    first_rows.push_back(row.first_row);
  }
  // Mesh 3 comes before mesh 1 because features 0 against 8 is compared ahead of the mesh number.
  EXPECT_EQ(meshes, (std::vector<std::uint32_t>{3, 1, 5, 2, 3})) << "kind, skinned, features, mesh";
  // Static non-shadow rows run 0, 3, then the outline at 7; the skinned and shadow groups restart.
  EXPECT_EQ(first_rows, (std::vector<std::uint32_t>{0, 3, 0, 7, 0}));
  // Indexed by old position and holding the new one: old batch 0, the skinned one, is now at 2.
  // The checks below follow this map through the opaque candidates, a candidate set and the shadow
  // cull rows.
  EXPECT_EQ(lists.batch_remap, (std::vector<std::uint32_t>{2, 0, 4, 1, 3}));
  EXPECT_EQ(lists.gpu_table.opaque[0].batch, 2u);
  EXPECT_EQ(lists.gpu_table.opaque[0].outline_batch, 3u);
  EXPECT_EQ(lists.gpu_table.opaque[1].batch, 1u);
  EXPECT_EQ(lists.gpu_table.opaque[1].outline_batch, 4u) << "no outline: the second index is not a reference";
  EXPECT_EQ(lists.gpu_table.sets[1].candidates[0].batch, 0u);
  EXPECT_EQ(lists.shadow_cull_rows[0].batch, 4u);
}

TEST_F(ScenePrepare, AMeshThatIsNotUploadedFailsTheFrame) {
  if (!set_up()) return;
  auto pass = make_pass();
  ASSERT_TRUE(pass);
  scene::FrameDrawList list;
  scene::Instance instance;
  // No mesh was inserted and no key mapped for this lease, so the lookup has nothing to find.
  instance.mesh = AssetLease{77, 2};
  list.instances.push_back(instance);
  const auto refused = prepare(*pass, list);
  ASSERT_FALSE(refused);
  // Matches part of the message, which leaves the wording around it free to change.
  EXPECT_NE(to_string(refused.error()).find("is not uploaded to this presenter; upsert it first"), std::string::npos)
      << to_string(refused.error());
  EXPECT_EQ(pass->frame_keep.history.valid, 0u) << "the frame stops before its history";
}

}  // namespace scene_draws_prepare_test
