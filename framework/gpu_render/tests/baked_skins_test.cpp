// Baked set registration: refused sets change nothing; a set registered again or dropped takes
// its whole run of frames out, and the sets after it move down with their frames.
#include "framework/gpu_render/joint_palette/baked_skins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace baked_skins_test {

using namespace vesk_render;
using vesk_math::Mat4;

Mat4 baked_marker(float x) {
  Mat4 m = Mat4::identity();
  m.at(3, 0) = x;
  return m;
}

std::vector<Mat4> baked_markers(float from, std::size_t count) {
  std::vector<Mat4> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(baked_marker(from + static_cast<float>(i)));
  return out;
}

TEST(BakedSkins, RefusedSetsChangeNothing) {
  struct Case {
    std::uint32_t joints;
    std::size_t matrices;
    BakedClip clip;
    std::string message;
  };
  const std::vector<Case> cases{
      {0, 4, BakedClip{}, "a baked set needs at least one joint"},
      {3, 4, BakedClip{}, "4 baked matrices are not whole frames of 3 joints"},
      {2, 4, BakedClip{.first_frame = 0, .frame_count = 0}, "baked clip 0 has no frames"},
      {2, 4, BakedClip{.first_frame = 1, .frame_count = 2}, "baked clip 0 reads frames 1..3 of 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    BakedSkins skins;
    const std::vector<Mat4> frames = baked_markers(0, c.matrices);
    const auto refused = register_baked_set(skins, IdPair{1, 1}, BakedSetFrames{{c.clip}, c.joints, frames});
    ASSERT_FALSE(refused);
    EXPECT_EQ(std::get<vesk_render::Backend>(refused.error()).message, c.message);
    EXPECT_TRUE(skins.sets.empty());
    EXPECT_TRUE(skins.matrices.empty());
    EXPECT_FALSE(skins.dirty);
  }
}

TEST(BakedSkins, ASetRegisteredAgainOrDroppedMovesTheLaterSetsDown) {
  BakedSkins skins;
  const std::vector<Mat4> a = baked_markers(0, 6);    // 3 frames of 2 joints
  const std::vector<Mat4> b = baked_markers(100, 3);  // 1 frame of 3 joints
  ASSERT_TRUE(register_baked_set(skins, IdPair{1, 1}, BakedSetFrames{{BakedClip{.frame_count = 2}}, 2, a}));
  ASSERT_TRUE(register_baked_set(skins, IdPair{2, 1}, BakedSetFrames{{BakedClip{}}, 3, b}));
  EXPECT_EQ(skins.sets.at(IdPair{2, 1}).base, 6u);
  EXPECT_TRUE(skins.dirty);

  // Set 1 again with one frame: all six of its old matrices go, though its clip read only four.
  skins.dirty = false;
  const std::vector<Mat4> a2 = baked_markers(50, 2);
  ASSERT_TRUE(register_baked_set(skins, IdPair{1, 1}, BakedSetFrames{{BakedClip{}}, 2, a2}));
  EXPECT_TRUE(skins.dirty);
  EXPECT_EQ(skins.sets.at(IdPair{2, 1}).base, 0u);
  EXPECT_EQ(skins.sets.at(IdPair{1, 1}).base, 3u);
  std::vector<Mat4> expected = b;
  expected.insert(expected.end(), a2.begin(), a2.end());
  EXPECT_EQ(skins.matrices, expected);

  skins.dirty = false;
  drop_baked_set(skins, IdPair{9, 9});
  EXPECT_FALSE(skins.dirty);
  drop_baked_set(skins, IdPair{2, 1});
  EXPECT_TRUE(skins.dirty);
  EXPECT_EQ(skins.sets.at(IdPair{1, 1}).base, 0u);
  EXPECT_EQ(skins.matrices, a2);
}

// A set without frames would start where the next set starts; dropping it must not take that
// set's frames with it.
TEST(BakedSkins, ASetWithoutFramesIsRefusedAndDroppingItLeavesTheNextSetWhole) {
  BakedSkins skins;
  const auto empty = register_baked_set(skins, IdPair{1, 1}, BakedSetFrames{{}, 2, {}});
  ASSERT_FALSE(empty);
  EXPECT_EQ(std::get<vesk_render::Backend>(empty.error()).message, "a baked set needs at least one frame");
  const std::vector<Mat4> b = baked_markers(100, 4);
  ASSERT_TRUE(register_baked_set(skins, IdPair{2, 1}, BakedSetFrames{{BakedClip{}}, 2, b}));
  drop_baked_set(skins, IdPair{1, 1});
  EXPECT_EQ(skins.sets.at(IdPair{2, 1}).base, 0u);
  EXPECT_EQ(skins.matrices, b);
}

}  // namespace baked_skins_test
