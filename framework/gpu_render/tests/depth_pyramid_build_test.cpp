/*
 * Checks the level count that depth_pyramid_mip_count gives for a view size, and how
 * ensure_depth_pyramid_target keeps or replaces the target held in an optional between frames. Its
 * result tells whether the earlier target was kept.
 */
#include "framework/gpu_render/screen_space/depth_pyramid_build.h"

#include <gtest/gtest.h>

#include <optional>

#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;

TEST(DepthPyramidBuild, LevelsFollowTheLongerSide) {
  struct Row {
    std::uint32_t width, height, mips;
  };
  // Levels halve the longer side, rounding down, until it reaches 1: 5 gives 5, 2, 1, so 3 levels,
  // and 1920 gives 11. The 0 by 0 row still gets one level.
  const Row rows[] = {{1, 1, 1}, {0, 0, 1}, {5, 3, 3}, {3, 5, 3}, {8, 2, 4}, {1920, 1080, 11}};
  for (const Row& row : rows) EXPECT_EQ(depth_pyramid_mip_count(row.width, row.height), row.mips);
}

TEST(DepthPyramidBuild, WithoutATargetNothingIsRecordedAndAResizeMakesANewOne) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  auto encoder = gpu.device.create_command_encoder("depth-pyramid-test");
  const DepthPyramidObjects objects;
  EXPECT_EQ(build_depth_pyramid(objects, nullptr, gpu.device, encoder, {}), 0u);

  std::optional<DepthPyramidTarget> target;
  EXPECT_FALSE(ensure_depth_pyramid_target(target, gpu.device, 5, 3)) << "first frame: nothing to trust";
  ASSERT_TRUE(target);
  EXPECT_EQ(target->mips.size(), 3u);
  // The same size again keeps the target and answers true.
  EXPECT_TRUE(ensure_depth_pyramid_target(target, gpu.device, 5, 3));
  EXPECT_FALSE(ensure_depth_pyramid_target(target, gpu.device, 6, 3)) << "a resized view";
  EXPECT_EQ(target->width, 6u);
}

}  // namespace
