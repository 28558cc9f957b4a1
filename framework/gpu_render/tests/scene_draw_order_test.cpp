// The particles' back-to-front order and the frame history that motion vectors read.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numeric>
#include <vector>

#include "framework/gpu_render/particle_pass/particle_order.h"
#include "framework/gpu_render/scene_draws/float_order.h"
#include "framework/gpu_render/scene_draws/frame_history.h"
#include "framework/math/transform.h"

namespace scene_draw_order_test {

using namespace vesk_render;
using vesk_math::Vec3;

// Returns indices into the given positions, farthest first, and leaves the particles where they
// are.
std::vector<std::uint64_t> back_to_front(const std::vector<Vec3>& positions, Vec3 camera = {}) {
  std::vector<scene::ParticleSprite> particles;
  for (const Vec3& p : positions) particles.push_back({.centre = p});
  std::vector<std::uint64_t> indices(particles.size());
  // The sort only reorders the indices it is given, so they must be filled with 0, 1, 2 and so on
  // beforehand.
  std::iota(indices.begin(), indices.end(), 0);
  sort_particles_back_to_front(indices, particles, camera);
  return indices;
}

TEST(ParticleOrder, FarToNearWithTiesInListOrder) {
  EXPECT_TRUE(back_to_front({}).empty());
  EXPECT_EQ(back_to_front({{1, 2, 3}}), (std::vector<std::uint64_t>{0}));
  // The distances are 1, 3, 2, 3 and 1. The two at 3 come first as 1 then 3, followed by 2, and
  // the two at 1 close as 0 then 4.
  EXPECT_EQ(back_to_front({{1, 0, 0}, {0, 0, 3}, {0, 2, 0}, {0, -3, 0}, {0, 0, -1}}, {0, 0, 0}),
            (std::vector<std::uint64_t>{1, 3, 2, 0, 4}));
  // Distance is measured from the camera: particle 0 sits on it and comes last, while the other
  // two tie at 1.
  EXPECT_EQ(back_to_front({{5, 5, 5}, {6, 5, 5}, {4, 5, 5}}, {5, 5, 5}), (std::vector<std::uint64_t>{1, 2, 0}));
  // A NaN with the sign bit clear is farther than any finite distance; with it set, nearer than all.
  const float nan = std::bit_cast<float>(0x7fc00000u);
  const float negative_nan = std::bit_cast<float>(0xffc00000u);
  // The square of 1e30 is beyond the range of a float, and the NaN must still sort ahead of it.
  EXPECT_EQ(back_to_front({{1, 0, 0}, {nan, 0, 0}, {1e30f, 0, 0}}), (std::vector<std::uint64_t>{1, 2, 0}));
  EXPECT_EQ(order_key(negative_nan) < order_key(-1e30f), true);
  // The keys give a total order. They separate the two zeros, which compare equal as floats, and
  // keep larger negative magnitudes lower.
  EXPECT_LT(order_key(-0.0f), order_key(0.0f));
  EXPECT_LT(order_key(-2.0f), order_key(-1.0f));
}

camera::FrameCamera camera_at(Vec3 eye) {
  camera::FrameCamera camera;
  camera.eye = eye;
  return camera;
}

// The x value ends up in at(3, 0) of the model matrix, which is how the tests below tell instances
// apart.
scene::Instance with_id(std::uint32_t id, float x) {
  scene::Instance instance;
  instance.pick_id = id;
  instance.transform.translation = {x, 0, 0};
  return instance;
}

TEST(FrameHistory, CamerasKeepLastFramesMatricesAndNewOnesTheirOwn) {
  FrameHistory history;
  const std::vector<camera::FrameCamera> first = {camera_at({0, 1, 5})};
  std::vector<vesk_math::Mat4> previous;
  previous_view_projections(previous, first, history);
  ASSERT_EQ(previous.size(), 1u);
  EXPECT_EQ(previous[0], camera::camera_view_proj(first[0])) << "the first frame has no camera motion";
  // Recording has to follow the read of the previous matrices, because it replaces last frame's
  // cameras with this frame's.
  record_frame_history(history, vesk_math::Mat4::identity(), first, {});
  EXPECT_EQ(history.valid, 1u);

  // Cameras are matched by their place in the list: index 0 has a predecessor, index 1 does not.
  const std::vector<camera::FrameCamera> second = {camera_at({0, 1, 9}), camera_at({3, 3, 3})};
  previous_view_projections(previous, second, history);
  ASSERT_EQ(previous.size(), 2u);
  EXPECT_EQ(previous[0], camera::camera_view_proj(first[0])) << "the moved camera keeps last frame's matrix";
  EXPECT_EQ(previous[1], camera::camera_view_proj(second[1])) << "the added camera gets its current one";
}

TEST(FrameHistory, DrawsAreKeptByStableIdTheLaterWinning) {
  scene::FrameDrawList list;
  // Id 4 appears twice, and the later x of 3 must win. Id 0 marks a draw without a stable identity
  // and is not recorded.
  list.instances = {with_id(4, 1.0f), with_id(0, 2.0f), with_id(4, 3.0f)};
  const float weights[] = {0.5f, 0.25f};
  // Only the first instance with id 4 carries weights, and they must survive the second one
  // replacing its matrix.
  list.instances[0].morph = list.push_morph_weights(weights);
  scene::SkinnedDraw baked;
  baked.instance = with_id(7, 5.0f);
  scene::SkinnedDraw posed;
  posed.instance = with_id(8, 6.0f);
  scene::SkinnedDraw anonymous;
  const std::vector<vesk_math::Mat4> joints(2, vesk_math::Mat4::identity());
  list.push_skinned(baked, joints);
  list.push_skinned(posed, joints);
  list.push_skinned(anonymous, joints);
  FrameHistory history;
  history.instances[99] = vesk_math::Mat4::identity();  // last frame's, gone now
  // One flag per skinned draw, in the order they were pushed. The flagged draw is recorded among
  // the plain instances, without joints; the others go to the skinned map if they have an id.
  const std::uint8_t baked_flags[] = {1, 0, 0};
  record_frame_history(history, vesk_math::Mat4::identity(), {}, list, baked_flags);

  EXPECT_EQ(history.instances.size(), 2u) << "ids 4 and the baked 7; id 0 nowhere";
  EXPECT_EQ(history.instances.at(4).at(3, 0), 3.0f);
  EXPECT_EQ(history.instances.at(7).at(3, 0), 5.0f);
  EXPECT_EQ(history.morph_weights.at(4), (std::vector<float>{0.5f, 0.25f}));
  ASSERT_EQ(history.skinned.size(), 1u);
  EXPECT_EQ(history.skinned.at(8).world.at(3, 0), 6.0f);
  EXPECT_EQ(history.skinned.at(8).joints.size(), 2u);
  EXPECT_FALSE(history.skinned.contains(0));
}

TEST(FrameHistory, ViewBendIsZeroWithoutABend) {
  const camera::FrameCamera camera = camera_at({0, 2, 0});
  EXPECT_EQ(view_bend(std::nullopt, camera), (std::array<float, 4>{}));
  // A first value of zero clears the whole result, even though the second is 5. With 0.01 both
  // values pass through to the first two components.
  EXPECT_EQ(view_bend(camera::BendView{0.0f, 5.0f, false}, camera), (std::array<float, 4>{}));
  EXPECT_EQ(view_bend(camera::BendView{0.01f, 5.0f, false}, camera), (std::array<float, 4>{0.01f, 5.0f, 0.0f, 0.0f}));
}

}  // namespace scene_draw_order_test
