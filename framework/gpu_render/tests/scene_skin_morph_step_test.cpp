// Step 14 of the draw preparation on the Null device, with every queue write seen: a frame's
// skinned draw writes its joints into the palette and, for the previous palette, last frame's
// world x joints from the history the preparation keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <mutex>
#include <vector>

#include "framework/gpu_render/frame_renderer/frame_renderer_config.h"
#include "framework/gpu_render/scene_draws/scene_draws_prepare.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"
#include "framework/gpu_render/tests/scene_prepare_rig.h"
#include "framework/math/transform.h"

namespace scene_skin_morph_step_test {

using namespace vesk_render;
namespace c = vesk_gpu::c;

struct SkinStepWrites {
  struct Write {
    const void* buffer = nullptr;
    std::uint64_t offset = 0;
    std::vector<vesk_math::Mat4> matrices;
  };
  static inline std::mutex mutex;
  static inline std::vector<Write> writes;

  static void write(c::WGPUQueue queue, c::WGPUBuffer buffer, std::uint64_t offset, const void* data,
                    std::size_t size) {
    {
      std::lock_guard lock(mutex);
      std::vector<vesk_math::Mat4> matrices(size / sizeof(vesk_math::Mat4));
      // Writes shorter than a matrix (empty ones too, with no data at all) keep no matrices.
      if (!matrices.empty()) std::memcpy(matrices.data(), data, matrices.size() * sizeof(vesk_math::Mat4));
      writes.push_back({buffer, offset, std::move(matrices)});
    }
    vesk_gpu::ScriptedTable::active().real().queue_write_buffer(queue, buffer, offset, data, size);
  }
  static std::vector<Write> to(const JointPalette& palette) {
    const auto* buffer = std::get_if<vesk_gpu::BufferHandle>(&palette.storage);
    std::lock_guard lock(mutex);
    std::vector<Write> out;
    for (const Write& w : writes) {
      if (buffer != nullptr && w.buffer == static_cast<const void*>(buffer->get())) out.push_back(w);
    }
    return out;
  }
  static void clear() {
    std::lock_guard lock(mutex);
    writes.clear();
  }
};

vesk_math::Mat4 translation(float x) {
  vesk_math::Mat4 m = vesk_math::Mat4::identity();
  m.at(3, 0) = x;
  return m;
}

class SceneSkinStep : public vesk_render_testing::ScenePrepareRig {
 protected:
  void script_entries(vesk_gpu::EntryTable& scripted) override {
    SkinStepWrites::clear();
    scripted.queue_write_buffer = &SkinStepWrites::write;
  }

  std::unique_ptr<ScenePass> make_pass() const { return ScenePrepareRig::make_pass(SceneShaderConfig{}); }

  std::expected<void, RenderError> prepare(ScenePass& pass, const scene::FrameDrawList& list) const {
    return ScenePrepareRig::prepare(pass, list, 64, 64);
  }

  // Skinned mesh 41 under lease (4, 1), placed where static mesh 40 lies (only its being in the
  // skinned map matters on the Null device).
  static void add_skinned_mesh(ScenePass& pass, const vesk_gpu::Device& device) {
    insert_triangle(pass, device, 40, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}});
    pass.meshes->store.skinned_meshes()[41] = SkinnedMeshEntry{pass.meshes->store.lookup(40, false)};
    pass.mesh_keys[AssetLease{4, 1}] = 41;
  }

  static scene::FrameDrawList skinned_frame(float world_x, std::span<const vesk_math::Mat4> joints) {
    scene::FrameDrawList list;
    scene::SkinnedDraw draw;
    draw.instance.mesh = AssetLease{4, 1};
    draw.instance.pick_id = 7;
    draw.instance.transform.translation = {world_x, 0, 0};
    list.push_skinned(draw, joints);
    return list;
  }
};

TEST_F(SceneSkinStep, PalettesCarryTheJointsAndLastFramesWorldTimesJoints) {
  if (!set_up()) return;
  auto pass = make_pass();
  ASSERT_TRUE(pass);
  add_skinned_mesh(*pass, context->device);

  const std::vector<vesk_math::Mat4> first{translation(1), translation(2)};
  SkinStepWrites::clear();
  ASSERT_TRUE(prepare(*pass, skinned_frame(10, first)));
  ASSERT_TRUE(pass->skin_palettes);
  {
    const auto palette = SkinStepWrites::to(pass->skin_palettes->current.palette);
    ASSERT_EQ(palette.size(), 1u);
    EXPECT_EQ(palette[0].offset, 0u) << "no baked matrices come first";
    EXPECT_EQ(palette[0].matrices, first);
    // Without history the previous palette is this frame's model x joints.
    const auto previous = SkinStepWrites::to(pass->skin_palettes->previous.palette);
    ASSERT_EQ(previous.size(), 1u);
    const vesk_math::Mat4 model = translation(10);
    EXPECT_EQ(previous[0].matrices, (std::vector<vesk_math::Mat4>{vesk_math::mat4_multiply(model, first[0]),
                                                                  vesk_math::mat4_multiply(model, first[1])}));
    EXPECT_EQ(std::get<vesk_gpu::BufferHandle>(pass->rows->joint_palette.storage).get(),
              std::get<vesk_gpu::BufferHandle>(pass->skin_palettes->current.palette.storage).get())
        << "the row buffers name the palette that was written";
  }

  // The next frame moves and poses again: its previous palette is what the history kept.
  const std::vector<vesk_math::Mat4> second{translation(3), translation(4)};
  SkinStepWrites::clear();
  ASSERT_TRUE(prepare(*pass, skinned_frame(20, second)));
  const auto palette = SkinStepWrites::to(pass->skin_palettes->current.palette);
  ASSERT_EQ(palette.size(), 1u);
  EXPECT_EQ(palette[0].matrices, second);
  const auto previous = SkinStepWrites::to(pass->skin_palettes->previous.palette);
  ASSERT_EQ(previous.size(), 1u);
  const vesk_math::Mat4 last_world = translation(10);
  EXPECT_EQ(previous[0].matrices, (std::vector<vesk_math::Mat4>{vesk_math::mat4_multiply(last_world, first[0]),
                                                                vesk_math::mat4_multiply(last_world, first[1])}));
  EXPECT_EQ(pass->frame_lists.counters.skinned_bytes % 64, 0u);
}

// A palette draw (pick 7, two joints), a baked draw with history (pick 8) and one whose set was
// never registered. The baked frames sit ahead of the frame's joints in the palette; the baked
// draw's previous model follows the previous palette's joint matrices.
TEST_F(SceneSkinStep, BakedDrawsReadTheirSetsFramesAheadOfTheFramesJoints) {
  if (!set_up()) return;
  auto pass = make_pass();
  ASSERT_TRUE(pass);
  add_skinned_mesh(*pass, context->device);
  const std::vector<vesk_math::Mat4> frames{translation(100), translation(101), translation(102), translation(103)};
  ASSERT_TRUE(register_baked_set(pass->baked_skins, IdPair{5, 1},
                                 BakedSetFrames{{BakedClip{0, 2, 8.0f, true}}, 2, frames}));

  const std::vector<vesk_math::Mat4> joints{translation(1), translation(2)};
  scene::FrameDrawList list = skinned_frame(10, joints);
  scene::SkinnedDraw baked;
  baked.instance.mesh = AssetLease{4, 1};
  baked.instance.pick_id = 8;
  baked.instance.transform.translation = {30, 0, 0};
  baked.pose = scene::SkinPose::baked;
  baked.baked_set = {5, 1};
  baked.time = 0.0625f;  // 0.5 frames in
  list.skinned.push_back(baked);
  scene::SkinnedDraw missing = baked;
  missing.instance.pick_id = 0;
  missing.baked_set = {6, 1};
  list.skinned.push_back(missing);

  SkinStepWrites::clear();
  ASSERT_TRUE(prepare(*pass, list));
  const SceneFrameLists& lists = pass->frame_lists;
  EXPECT_EQ(lists.counters.missing_baked, 1u);
  ASSERT_EQ(lists.draws.size(), 2u) << "the draw whose set is missing is not drawn";
  EXPECT_EQ(lists.draws[0].row.pose, (std::array<std::uint32_t, 4>{4, 0, 0, 0}));
  EXPECT_EQ(lists.draws[1].row.pose,
            (std::array<std::uint32_t, 4>{0, 2u | pose_history_bit, 2, std::bit_cast<std::uint32_t>(0.5f)}));

  auto palette = SkinStepWrites::to(pass->skin_palettes->current.palette);
  ASSERT_EQ(palette.size(), 2u);
  EXPECT_EQ(palette[0].offset, 4 * sizeof(vesk_math::Mat4));
  EXPECT_EQ(palette[0].matrices, joints);
  EXPECT_EQ(palette[1].offset, 0u);
  EXPECT_EQ(palette[1].matrices, frames);
  const auto previous = SkinStepWrites::to(pass->skin_palettes->previous.palette);
  ASSERT_EQ(previous.size(), 1u);
  ASSERT_EQ(previous[0].matrices.size(), 3u);
  EXPECT_EQ(previous[0].matrices[2], translation(30)) << "the baked draw's model without history";

  // The next frame uploads only its joints: the baked list is clean.
  SkinStepWrites::clear();
  ASSERT_TRUE(prepare(*pass, list));
  palette = SkinStepWrites::to(pass->skin_palettes->current.palette);
  ASSERT_EQ(palette.size(), 1u);
  EXPECT_EQ(palette[0].offset, 4 * sizeof(vesk_math::Mat4));
  // A baked draw leaves only its world matrix in the history, so a palette draw keeps its joints.
  EXPECT_TRUE(pass->frame_keep.history.instances.contains(8));
  EXPECT_FALSE(pass->frame_keep.history.skinned.contains(8));
  EXPECT_TRUE(pass->frame_keep.history.skinned.contains(7));
}

TEST_F(SceneSkinStep, ABakedSetWithFewerJointsThanTheMeshFailsTheFrame) {
  if (!set_up()) return;
  auto pass = make_pass();
  ASSERT_TRUE(pass);
  add_skinned_mesh(*pass, context->device);
  pass->joint_boxes[41] = {JointBox{0, {}}, JointBox{2, {}}};  // the mesh addresses 3 joints
  const std::vector<vesk_math::Mat4> frames(2, vesk_math::Mat4::identity());
  ASSERT_TRUE(register_baked_set(pass->baked_skins, IdPair{5, 1}, BakedSetFrames{{BakedClip{}}, 2, frames}));
  scene::FrameDrawList list;
  scene::SkinnedDraw baked;
  baked.instance.mesh = AssetLease{4, 1};
  baked.pose = scene::SkinPose::baked;
  baked.baked_set = {5, 1};
  list.skinned.push_back(baked);
  const auto failed = prepare(*pass, list);
  ASSERT_FALSE(failed);
  EXPECT_EQ(std::get<vesk_render::Backend>(failed.error()).message,
            "baked set has 2 joints but skinned mesh 41 addresses 3; bake the set from the mesh's skeleton");
}

TEST_F(SceneSkinStep, AFrameWithoutSkinnedOrMorphingDrawsWritesNoPalette) {
  if (!set_up()) return;
  auto pass = make_pass();
  ASSERT_TRUE(pass);
  scene::FrameDrawList list;
  ASSERT_TRUE(prepare(*pass, list));
  EXPECT_FALSE(pass->skin_palettes);
}

}  // namespace scene_skin_morph_step_test

#include "framework/gpu_render/morph_gpu/morph_packing.h"

namespace scene_skin_morph_step_test {

TEST_F(SceneSkinStep, AMorphingMeshThatIsNotSkinnedGetsOnlyItsWeightsInItsTail) {
  if (!set_up()) return;
  auto pass = make_pass();
  ASSERT_TRUE(pass);
  add_skinned_mesh(*pass, context->device);  // static mesh 40 is the morphing one
  scene::MorphTargetSet set;
  set.targets.push_back({.positions = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, .normals = {}, .tangents = {}});
  const Group1Sources group1{pass->layouts, pass->frame->light2d, pass->rows->joint_palette,
                             pass->rows->prev_joint_palette};
  const MeshLocation location = *pass->meshes->store.lookup(40, false);
  ASSERT_TRUE(pack_morph_targets(pass->morph_records, context->device, context->limits.device, group1, false, 40, set,
                                 location.base_vertex, location.vertex_count));
  pass->morph_shapes[40] = MorphShape{1, 3, 1};
  pass->mesh_keys[AssetLease{3, 1}] = 40;

  scene::FrameDrawList list;
  scene::Instance instance;
  instance.mesh = AssetLease{3, 1};
  instance.pick_id = 9;
  instance.morph = list.push_morph_weights(std::vector<float>{0.25f});
  list.instances.push_back(instance);
  ASSERT_TRUE(prepare(*pass, list));
  const MorphRecord& record = pass->morph_records.at(40);
  // Current then previous weight (this frame's again without history), nothing of the palettes:
  // the rest of the padded row stays zero.
  ASSERT_EQ(record.frame_tail.size(), 2048u);
  EXPECT_EQ(record.frame_tail[0], (MorphTexel{0.25f, 0, 0, 0}));
  EXPECT_EQ(record.frame_tail[1], (MorphTexel{0.25f, 0, 0, 0}));
  EXPECT_TRUE(std::all_of(record.frame_tail.begin() + 2, record.frame_tail.end(),
                          [](const MorphTexel& texel) { return texel == MorphTexel{}; }));
}

}  // namespace scene_skin_morph_step_test
