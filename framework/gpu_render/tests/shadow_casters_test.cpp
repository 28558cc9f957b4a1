// The CPU shadow caster lists: which draws cast, the per-view sphere test, the key order that
// lets batching merge, and each view's batch range.
#include "framework/gpu_render/shadows/shadow_casters.h"

#include <gtest/gtest.h>

#include <vector>

namespace shadow_casters_test_cases {

using namespace vesk_render;
using vesk_math::Mat4;

PreparedDraw caster_at(float x, std::uint32_t mesh, std::uint32_t features = 0) {
  PreparedDraw draw;
  draw.centre = {x, 0.0f, 0.5f};
  draw.radius = 0.25f;
  draw.mesh = mesh;
  draw.features = features;
  return draw;
}

TEST(ShadowCasterLists, PerViewSphereTestSortedAndBatched) {
  // View 0 keeps x in [-1, 1], view 1 x in [9, 11] (both y in [-1, 1], z in [0, 1]).
  Mat4 shifted = Mat4::identity();
  shifted.at(3, 0) = -10.0f;
  const std::vector<vesk_math::FrustumPlanes> planes = {vesk_math::frustum_planes(Mat4::identity()),
                                                        vesk_math::frustum_planes(shifted)};
  std::vector<PreparedDraw> statics = {caster_at(0.5f, 7, 0x8), caster_at(-0.5f, 3), caster_at(10.0f, 3),
                                       caster_at(0.0f, 7, 0x8), caster_at(0.0f, 9), caster_at(0.0f, 9),
                                       caster_at(1.2f, 5)};
  statics[4].shadow = 0;              // casts no shadow
  statics[5].flags = kFlagNoShadow;   // flagged off
  statics[6].kind = DrawClass::translucent;
  std::vector<PreparedDraw> skinned = {caster_at(10.1f, 4)};
  skinned[0].skinned = 1;
  const ShadowCasterBatches out = build_shadow_caster_lists(statics, skinned, planes, DrawView{});

  // View 0: mesh 3 (features 0) sorts before mesh 7 (features 0x8); the two mesh-7 draws merge.
  ASSERT_EQ(out.static_views.size(), 2u);
  EXPECT_EQ(out.static_views[0], (IndexRange{0, 2}));
  EXPECT_EQ(out.static_batches[0], (DrawRange{3, 0, 0, 1}));
  EXPECT_EQ(out.static_batches[1], (DrawRange{7, 0x8, 1, 2}));
  EXPECT_EQ(out.static_views[1], (IndexRange{2, 3}));
  EXPECT_EQ(out.static_batches[2], (DrawRange{3, 0, 3, 1})) << "its own rows after view 0's";
  EXPECT_EQ(out.skinned_views, (std::vector<IndexRange>{{0, 0}, {0, 1}}));
  EXPECT_EQ(out.rows.instances.size(), 4u);
  EXPECT_EQ(out.rows.skinned.size(), 1u);
  // Four casting static draws and one skinned draw, tested in each of two views.
  EXPECT_EQ(out.tested, 10u);
  EXPECT_EQ(out.entered, 5u);

  // Cascade 0 re-rendered, cascade 1 kept: its two instances (static and skinned) come off.
  const std::vector<std::uint8_t> flags = {1, 0};
  EXPECT_EQ(skipped_cascade_instances(out, flags), 2u);
  const std::vector<std::uint8_t> none_kept = {0, 1};
  EXPECT_EQ(skipped_cascade_instances(out, none_kept), 3u) << "view 0's batches hold three instances";
}

}  // namespace shadow_casters_test_cases
