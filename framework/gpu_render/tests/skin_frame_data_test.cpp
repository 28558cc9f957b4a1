/*
 * Checks the path from a skinned draw to the matrices it reads: sampling a baked clip, turning the
 * sample into matrix indices, packing those into a pose vector, bounding the draw by its joints,
 * and building the previous frame's palette. The expected indices share one layout, with baked
 * matrices first and the frame's palette after them; in the previous palette the models of baked
 * draws follow the palette matrices. Most cases are pure functions on small lists whose
 * translations make the sums easy to follow. The last test writes the lists to buffers on the null
 * backend.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "framework/gpu_render/joint_palette/skin_frame_data.h"
#include "framework/gpu_render/scene_draws/gather.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_math::Aabb;
using vesk_math::Mat4;

// The translation sits at first index 3. Products of pure translations add up in either order, so
// expected matrices and boxes below can be worked out by adding offsets.
Mat4 skin_translation(float x, float y, float z) {
  Mat4 m = Mat4::identity();
  m.at(3, 0) = x;
  m.at(3, 1) = y;
  m.at(3, 2) = z;
  return m;
}

SkinnedDrawInput skin_palette_draw(std::uint32_t mesh, std::uint32_t first, std::uint32_t count) {
  SkinnedDrawInput draw;
  draw.mesh_id = mesh;
  draw.first = first;
  draw.count = count;
  return draw;
}
SkinnedDrawInput skin_baked_draw(std::uint32_t mesh, IdPair set, float time) {
  SkinnedDrawInput draw;
  draw.mesh_id = mesh;
  draw.baked = true;
  draw.baked_pose.set = set;
  draw.baked_pose.time = time;
  return draw;
}

// Returns the message so that the caller can compare the full text. For another kind of error it
// returns a description instead of failing here, and the caller's comparison then fails and prints
// it.
std::string skin_backend_text(const RenderError& error, std::string_view operation) {
  const auto* backend = std::get_if<vesk_render::Backend>(&error);
  if (backend == nullptr) return "not a backend error: " + to_string(error);
  EXPECT_EQ(backend->operation, operation);
  return backend->message;
}

TEST(SkinClips, SampledFramesWrapOrClamp) {
  const BakedClip looping{.first_frame = 0, .frame_count = 10, .frames_per_second = 30, .looping = true};
  BakedClip clamped = looping;
  clamped.looping = false;
  struct Case {
    const char* name;
    BakedClip clip;
    float time;
    float speed;
    ClipSample want;
  };
  // The position is p = time × speed × frames_per_second, so 0.35 s at 30 frames per second gives
  // 10.5. A looping clip of 10 frames wraps that to 0.5: frames 0 and 1, blended halfway. A
  // clamped clip stops at 0 or 9 instead.
  const std::vector<Case> cases{
      {"p = 10.5 wraps to 0.5", looping, 0.35f, 1, {0, 1, 0.5f}},
      {"p = 9, the last frame blends towards the first", looping, 0.3f, 1, {9, 0, 0}},
      {"p = -1.5 counts from the end", looping, -0.05f, 1, {8, 9, 0.5f}},
      {"p = 30 clamps to the last frame", clamped, 1.0f, 1, {9, 9, 0}},
      {"negative p clamps to the first frame", clamped, -1.0f, 1, {0, 1, 0}},
      {"speed 2 doubles p", clamped, 0.05f, 2, {3, 4, 0}},
      {"an infinite time plays frame 0", looping, std::numeric_limits<float>::infinity(), 1, {0, 1, 0}},
      {"a NaN speed plays frame 0", clamped, 1.0f, std::numeric_limits<float>::quiet_NaN(), {0, 1, 0}},
  };
  for (const Case& k : cases) {
    const ClipSample got = sample_baked_clip(k.clip, k.time, k.speed);
    EXPECT_EQ(got.frame, k.want.frame) << k.name;
    EXPECT_EQ(got.next, k.want.next) << k.name;
    // The time is an f32: p lands within a few millionths of a frame of the exact value.
    EXPECT_NEAR(got.t, k.want.t, 1e-5) << k.name;
  }
  // The sampled frame is relative to the clip: first_frame = 4 does not show up in the result.
  // With one frame the next frame wraps onto the same one, and the blend factor is 0 although p =
  // 15.
  const BakedClip single{.first_frame = 4, .frame_count = 1, .frames_per_second = 30, .looping = true};
  EXPECT_EQ(sample_baked_clip(single, 0.5f, 1), (ClipSample{0, 0, 0}));
}

TEST(SkinClips, BakedDrawsFindTheirFramesOrAreSkipped) {
  BakedSets sets;
  sets[{1, 2}] = BakedSet{.clips = {{.first_frame = 0, .frame_count = 4, .frames_per_second = 10, .looping = true},
                                    {.first_frame = 4, .frame_count = 10, .frames_per_second = 30, .looping = true}},
                          .joint_count = 3,
                          .base = 6};
  // Clip 1 starts at frame 4 of the set, and time 0.35 samples its frames 0 and 1 at 0.5. With 3
  // joints per frame and base 6, the poses start at matrices 6 + 4 × 3 = 18 and 6 + 5 × 3 = 21.
  auto pose = baked_draw_pose(sets, {.set = {1, 2}, .clip = 1, .speed = 1, .time = 0.35f}, 5, 3);
  ASSERT_TRUE(pose) << to_string(pose.error());
  ASSERT_TRUE(pose->has_value());
  EXPECT_EQ((*pose)->matrix_a, 6u + (4 + 0) * 3);
  EXPECT_EQ((*pose)->matrix_b, 6u + (4 + 1) * 3);
  EXPECT_EQ((*pose)->joints, 3u);
  EXPECT_NEAR((*pose)->t, 0.5f, 1e-5);

  // An unknown set and a clip index past the set's two clips are not errors: the call succeeds
  // with an empty optional, and the draw is skipped.
  for (const BakedDraw& missing : {BakedDraw{.set = {1, 3}}, BakedDraw{.set = {1, 2}, .clip = 2}}) {
    auto skipped = baked_draw_pose(sets, missing, 5, 3);
    ASSERT_TRUE(skipped);
    EXPECT_FALSE(skipped->has_value());
  }
  // A set that exists but holds fewer joints than the mesh addresses is an error, since reading a
  // fourth joint would run into the next frame's matrices.
  auto short_set = baked_draw_pose(sets, {.set = {1, 2}}, 5, 4);
  ASSERT_FALSE(short_set);
  EXPECT_EQ(skin_backend_text(short_set.error(), "gather"),
            "baked set has 3 joints but skinned mesh 5 addresses 4; bake the set from the mesh's skeleton");

  // Without history the second component is the joint count, 3. With history it holds the previous
  // model's index, 40 + 2 = 42, marked by pose_history_bit. The blend factor travels as the raw
  // bits of the float, so the comparison is exact.
  const BakedPose blended{.matrix_a = 6, .matrix_b = 9, .joints = 3, .t = 0.25f};
  EXPECT_EQ(baked_pose_vector(blended, 40, std::nullopt), (PoseVector{6, 3, 9, std::bit_cast<std::uint32_t>(0.25f)}));
  EXPECT_EQ(baked_pose_vector(blended, 40, 2u),
            (PoseVector{6, 42u | pose_history_bit, 9, std::bit_cast<std::uint32_t>(0.25f)}));
  // A palette draw reads the current matrices after 12 baked ones, at 12 + 5 = 17, while its
  // previous matrices start at 5, because the previous palette has no baked matrices in front.
  EXPECT_EQ(palette_pose_vector(12, 5), (PoseVector{17, 0, 5, 0}));
}

TEST(SkinJointBoxes, OnlyPackedVerticesAndWeightedInfluencesGrowABox) {
  skinned_mesh::SkinnedMeshGpuData mesh;
  for (float x : {1.0f, 2.0f, 3.0f, 50.0f}) {
    mesh.mesh.vertices.push_back({});
    mesh.mesh.vertices.back().position = {x, -x, 0.0f};
  }
  // Three joint and weight sets for four vertices: the fourth vertex (x = 50) is not packed.
  mesh.joints = {{2, 5, 6, 7}, {2, 4, 0, 0}, {4, 4, 4, 4}};
  // A NaN weight counts as an influence: joint 4 reaches x = 3 only through the third vertex.
  // Leaving it out would make the box too small. The joint count is the highest influencing joint
  // plus one, 4 + 1 = 5, so the unweighted joint 7 does not raise it.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  mesh.weights = {{1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {0, 0, nan, 0}};
  const SkinnedJointBoxes got = skinned_joint_boxes(mesh);
  const std::vector<JointBox> want{{2, {{1, -2, 0}, {2, -1, 0}}}, {4, {{2, -3, 0}, {3, -2, 0}}}};
  EXPECT_EQ(got.boxes, want);  // joints 5, 6, 7 and 0 carry only zero weights
  EXPECT_EQ(got.joint_count, 5u);
  EXPECT_EQ(skinned_joint_boxes({}), SkinnedJointBoxes{});
}

TEST(SkinPalettes, PaletteDrawsNeedAMatrixPerJointInsideTheList) {
  // Arguments are mesh, first matrix, matrix count, list length and joints addressed. A draw
  // passes when count is at least the joints and first + count stays within the list: 6 + 4 = 10
  // just fits, 8 + 4 = 12 does not.
  EXPECT_TRUE(check_palette_draw(3, 0, 5, 10, 4));  // more matrices than joints
  EXPECT_TRUE(check_palette_draw(3, 6, 4, 10, 4));  // ends at the list's end
  auto fewer = check_palette_draw(3, 0, 3, 10, 4);
  ASSERT_FALSE(fewer);
  EXPECT_EQ(skin_backend_text(fewer.error(), "gather"),
            "skinned draw of mesh 3 reads palette matrices 0..3 of 10 but the mesh addresses 4 joints; push one "
            "matrix per joint with FrameDrawList::push_skinned");
  auto past = check_palette_draw(3, 8, 4, 10, 4);
  ASSERT_FALSE(past);
  EXPECT_EQ(skin_backend_text(past.error(), "gather"),
            "skinned draw of mesh 3 reads palette matrices 8..12 of 10 but the mesh addresses 4 joints; push one "
            "matrix per joint with FrameDrawList::push_skinned");
}

TEST(SkinPalettes, BoundsFollowTheJointsMatrices) {
  const std::vector<JointBox> boxes{{0, {{0, 0, 0}, {1, 1, 1}}}, {2, {{-1, 0, 0}, {0, 1, 1}}}};
  const std::vector<Mat4> palette{skin_translation(100, 0, 0), skin_translation(10, 0, 0), Mat4::identity(),
                                  skin_translation(0, 5, 0)};
  // The draw's joints start at matrix 1: joint 0 moves by (10, 0, 0), joint 2 by (0, 5, 0).
  EXPECT_EQ(skinned_draw_bounds(boxes, palette, 3, 1), (Aabb{{-1, 0, 0}, {11, 6, 1}}));
  // Joint 2 lies beyond a two-matrix draw.
  EXPECT_EQ(skinned_draw_bounds(boxes, palette, 2, 1), (Aabb{{10, 0, 0}, {11, 1, 1}}));
  EXPECT_EQ(skinned_draw_bounds({}, palette, 4, 0), Aabb{});

  // Frames A (matrices 0..2) and B (2..4) together; B's joint 2 is past the list and left out.
  const BakedPose pose{.matrix_a = 0, .matrix_b = 2, .joints = 3, .t = 0.5f};
  // Joint 0 of frame A is moved by 100, which gives x up to 101; joint 2 of frame A stays in place
  // and gives x from -1. The blend factor does not shrink the box: both frames count in full.
  EXPECT_EQ(baked_draw_bounds(boxes, palette, pose), (Aabb{{-1, 0, 0}, {101, 1, 1}}));
}

TEST(SkinPalettes, DrawPosesInDrawOrder) {
  BakedSets sets;
  sets[{1, 2}] = BakedSet{.clips = {{.first_frame = 0, .frame_count = 2, .frames_per_second = 1, .looping = false}},
                          .joint_count = 2,
                          .base = 0};
  const std::vector<Mat4> palette(6, Mat4::identity());
  const std::vector<Mat4> baked(4, Mat4::identity());
  const SkinFrameLists lists{palette, baked, sets};
  const std::vector<JointBox> boxes{{1, {{0, 0, 0}, {1, 1, 1}}}};
  const SkinnedMeshJoints mesh{2, boxes};
  // Shared by the calls below. A baked draw with history appends its previous model here and
  // stores the resulting index in its pose, so the order of the calls decides the indices.
  std::vector<Mat4> previous_models;
  SkinFrameStats stats;

  auto palette_draw = skinned_draw_pose(skin_palette_draw(9, 2, 3), mesh, lists, previous_models, stats);
  ASSERT_TRUE(palette_draw) << to_string(palette_draw.error());
  ASSERT_TRUE(palette_draw->has_value());
  // Four baked matrices come first, so the current pose starts at 4 + 2 = 6 and the previous one
  // at 2.
  EXPECT_EQ((*palette_draw)->pose, (PoseVector{6, 0, 2, 0}));
  EXPECT_EQ((*palette_draw)->bounds, (Aabb{{0, 0, 0}, {1, 1, 1}}));
  EXPECT_FALSE(skinned_draw_pose(skin_palette_draw(9, 2, 1), mesh, lists, previous_models, stats));

  SkinnedDrawInput with_history = skin_baked_draw(9, {1, 2}, 0.5f);
  with_history.previous_model = skin_translation(1, 2, 3);
  auto baked_draw = skinned_draw_pose(with_history, mesh, lists, previous_models, stats);
  ASSERT_TRUE(baked_draw) << to_string(baked_draw.error());
  ASSERT_TRUE(baked_draw->has_value());
  // Time 0.5 at one frame per second lies between frames 0 and 1, which start at matrices 0 and 2.
  // The previous model is the first appended after 6 palette matrices, hence index 6.
  EXPECT_EQ((*baked_draw)->pose, (PoseVector{0, 6u | pose_history_bit, 2, std::bit_cast<std::uint32_t>(0.5f)}));
  ASSERT_EQ(previous_models.size(), 1u);
  EXPECT_EQ(previous_models[0], skin_translation(1, 2, 3));

  auto missing = skinned_draw_pose(skin_baked_draw(9, {7, 7}, 0), mesh, lists, previous_models, stats);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());
  EXPECT_EQ(stats.missing_baked, 1u);
}

TEST(SkinPalettes, PreviousPaletteUsesTheHistoryWhenItMatches) {
  const std::vector<Mat4> palette{skin_translation(1, 0, 0), skin_translation(2, 0, 0), skin_translation(3, 0, 0),
                                  skin_translation(4, 0, 0)};
  const std::vector<Mat4> recorded{skin_translation(0, 1, 0), skin_translation(0, 2, 0)};
  const std::vector<Mat4> wrong_length{skin_translation(0, 9, 0), skin_translation(0, 9, 0)};
  // The first draw has one recorded matrix per joint, so its recorded model (5, 0, 0) is combined
  // with the recorded joints and its current model is ignored. The second has two recorded
  // matrices for a count of one, so its current joint (3, 0, 0) and current model (0, 0, 20) are
  // used.
  const std::vector<PaletteDrawPrevious> draws{
      {.first = 0, .count = 2, .model = skin_translation(0, 0, 10), .history = PaletteDrawHistory{skin_translation(5, 0, 0), recorded}},
      {.first = 2, .count = 1, .model = skin_translation(0, 0, 20), .history = PaletteDrawHistory{Mat4::identity(), wrong_length}},
  };
  const std::vector<Mat4> baked_models{skin_translation(7, 7, 7)};
  const std::vector<Mat4> previous = previous_palette_of(palette, draws, baked_models);
  ASSERT_EQ(previous.size(), 5u);
  EXPECT_EQ(previous[0], skin_translation(5, 1, 0));
  EXPECT_EQ(previous[1], skin_translation(5, 2, 0));
  EXPECT_EQ(previous[2], skin_translation(3, 0, 20));  // two recorded joints for a one-matrix draw
  EXPECT_EQ(previous[3], Mat4{});                 // no palette draw reaches it
  EXPECT_EQ(previous[4], skin_translation(7, 7, 7));
}

TEST(SkinPalettesGpu, BakedListIsWrittenWhenDirtyOrLost) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  auto limits = gpu.device.limits();
  ASSERT_TRUE(limits) << limits.error();
  auto current = create_joint_palette(gpu.device, false, "scene-joint-palette");
  auto previous = create_joint_palette(gpu.device, false, "scene-prev-joint-palette");
  ASSERT_TRUE(current && previous);
  PaletteStore current_store = palette_store(std::move(*current), "scene-joint-palette");
  PaletteStore previous_store = palette_store(std::move(*previous), "scene-prev-joint-palette");
  const std::vector<Mat4> baked(4, Mat4::identity());
  const std::vector<Mat4> joints(2, Mat4::identity());
  bool dirty = false;
  SkinFrameStats stats;
  // The first frame creates both buffers, so the baked list goes up although it is not dirty.
  auto first = write_skin_palettes({current_store, previous_store}, gpu.device, *limits, baked, dirty, joints, joints, stats);
  ASSERT_TRUE(first) << to_string(first.error());
  EXPECT_TRUE(*first);
  auto steady = write_skin_palettes({current_store, previous_store}, gpu.device, *limits, baked, dirty, joints, joints, stats);
  ASSERT_TRUE(steady);
  EXPECT_FALSE(*steady);
  dirty = true;
  ASSERT_TRUE(write_skin_palettes({current_store, previous_store}, gpu.device, *limits, baked, dirty, joints, joints, stats));
  EXPECT_FALSE(dirty);
  EXPECT_EQ(stats.peak_joints, 2u);
  EXPECT_EQ(stats.previous_matrices, 2u);
  // Four baked matrices and two joints need six places, one more than this capacity, so the write
  // must report an error.
  current_store.palette.capacity = 5;
  auto over = write_skin_palettes({current_store, previous_store}, gpu.device, *limits, baked, dirty, joints, joints, stats);
  ASSERT_FALSE(over);
  EXPECT_TRUE(std::holds_alternative<Unavailable>(over.error()));
}

}  // namespace
