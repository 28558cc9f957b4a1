// The scene pass's fixed resources: aligned uniform slots, the frame and shadow-view buffers, and
// which shadow maps exist with and without cascades and local shadows.
#include "framework/gpu_render/scene_pass/scene_pass_resources.h"

#include <gtest/gtest.h>

#include "framework/gpu_render/scene_pass/scene_layouts.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace scene_pass_resources_test {

using namespace vesk_render;

// 1680 at 256 takes seven steps, 1792, and 1792 itself stays put because it is already a multiple.
// 1680 is 105 times 16, so it is unchanged there too. An alignment of 0 returns the size as given.
TEST(ScenePassResources, UniformSlotsRoundUpToTheOffsetAlignment) {
  struct Case {
    std::uint64_t n;
    std::uint32_t alignment;
    std::uint64_t slot;
  };
  for (const Case& k : {Case{1680, 256, 1792}, Case{1680, 16, 1680}, Case{64, 256, 256}, Case{1792, 256, 1792},
                        Case{1680, 0, 1680}}) {
    EXPECT_EQ(uniform_slot_size(k.n, k.alignment), k.slot) << k.n << " at " << k.alignment;
  }
}

TEST(ScenePassResources, FrameBuffersHoldEightAndSixteenAlignedSlots) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  const SceneLayouts layouts = create_scene_layouts(gpu.device, {});
  vesk_gpu::Limits limits = gpu.limits.device;
  // Pinned so that the sizes below hold on every backend: one shadow view fits a 256-byte slot,
  // and sixteen of them make 4096 bytes.
  limits.min_uniform_buffer_offset_alignment = 256;
  auto made = create_scene_frame_buffers(gpu.device, limits, layouts.shadow_block.handle);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->uniform_slot, 1792u);
  EXPECT_EQ(made->shadow_view_slot, 256u);
  EXPECT_EQ(made->shadow_views.size(), 16u * 256u);
  EXPECT_EQ(made->shadow_views.label(), "scene-shadow-views");
  EXPECT_NE(made->shadow_view_group.get(), nullptr);
  EXPECT_NE(made->light2d.get(), nullptr);
}

TEST(ScenePassResources, WithoutCascadesOrLocalShadowsOnlyTheFallbacksServe) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  const SceneShadowResources none = create_scene_shadows(gpu.device, {.cascades = 0, .local_shadows = 0});
  EXPECT_FALSE(none.cascades);
  EXPECT_FALSE(none.local_atlas);
  // The accessor hands out the fallback when there is no atlas, so callers can bind its result
  // without asking which case they are in.
  EXPECT_EQ(none.local_atlas_view().get(), none.fallback_2d.get());
  EXPECT_NE(none.fallback_array.get(), nullptr);
  // The table texture is made even with no local shadows, at its full size.
  const auto table = vesk_gpu::texture_size(none.local_table.texture);
  EXPECT_EQ(table.width, 30u);
  EXPECT_EQ(table.height, 64u);
  // An atlas size of 0 with local shadows on is the edge case here: it is raised to 1, since a
  // texture cannot have a zero extent.
  const SceneShadowResources all = create_scene_shadows(
      gpu.device, {.cascades = 1, .cascade_size = 512, .local_shadows = 1, .local_atlas_size = 0});
  ASSERT_TRUE(all.cascades);
  EXPECT_EQ(all.cascades->size, 512u);
  ASSERT_TRUE(all.local_atlas);
  EXPECT_EQ(all.local_atlas_size, 1u);
  EXPECT_EQ(all.local_atlas_view().get(), all.local_atlas->view.get());
  EXPECT_NE(create_froxel_stand_in(gpu.device).view.get(), nullptr);
  EXPECT_TRUE(create_uniform_lights(gpu.device));
}

}  // namespace scene_pass_resources_test
