/*
 * Pins down the rules around scene targets that need no GPU: target extents, resizing, name
 * lookups, the post-processing format, quality tiers and the refusals of the default ports. The
 * tests call the rules directly and compare plain values. Where a renderer is needed, a counting
 * one logs each size it recreates, so a test sees both when a texture is made and how large. Each
 * test builds its own objects, but steps inside one test often build on the state left by earlier
 * steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "framework/gpu_render/frame_prepare.h"
#include "framework/gpu_render/post_stack_port.h"
#include "framework/gpu_render/scene_renderer_port.h"
#include "framework/gpu_render/tests/gpuless_scene_renderer.h"

namespace {

using namespace vesk_render;

TEST(SceneTargetExtent, ScalesEachAxisWithinOneToTheExtent) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::optional<float> scale;
    PixelRect rect;
    TargetSize expected;
  };
  // The last case runs from the smallest to the largest 32-bit coordinate. Its width, 2147483647 +
  // 2147483648 = 4294967295, does not fit a signed 32-bit subtraction, so the extent has to be
  // formed without one.
  const Case cases[] = {
      {std::nullopt, {0, 0, 101, 40}, {101, 40}},  // no tier applied: scale 1
      {0.5f, {0, 0, 101, 40}, {51, 20}},           // 50.5 rounds away from zero
      {0.5f, {10, 0, 10, 3}, {1, 2}},              // zero width: 1; 1.5 rounds to 2
      {1.0f, {20, 5, 10, 1}, {1, 1}},              // negative extents
      {2.0f, {0, 0, 30, 30}, {30, 30}},            // never above the extent
      {0.01f, {0, 0, 30, 30}, {1, 1}},             // never below 1
      {nan, {0, 0, 30, 30}, {1, 1}},               // NaN products give 0, raised to 1
      {1.0f, {std::numeric_limits<std::int32_t>::min(), 0, std::numeric_limits<std::int32_t>::max(), 1},
       {std::numeric_limits<std::uint32_t>::max(), 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scene_target_extent(c.scale, c.rect), c.expected)
        << c.rect.x0 << "," << c.rect.y0 << "," << c.rect.x1 << "," << c.rect.y1;
  }
}

using CountingTarget = vesk_render_testing::GpulessSceneRenderer;

TEST(SceneTargetSize, ClampsTheInternalSizeAndResizesOnlyWhenBothSizesAgree) {
  CountingTarget target;
  // The allocation starts at 1 × 1 so that the later 1 × 1 request matches it and must make
  // nothing. The calls below share this target, so their order matters.
  target.sizes.allocated = {1, 1};
  // 0 × 0 internal records 1 × 1; the output is larger, so the resize waits for the encode.
  scene_target_set_size(target, 4, 3, 0, 0);
  EXPECT_EQ(target.sizes.output, (TargetSize{4, 3}));
  EXPECT_EQ(target.sizes.internal, (TargetSize{1, 1}));
  EXPECT_TRUE(target.recreated.empty());
  // A 1 × 1 output with a 0 × 0 internal size agrees: the size equals the allocation, nothing made.
  scene_target_set_size(target, 1, 1, 0, 0);
  EXPECT_TRUE(target.recreated.empty());
  // An internal size above the output is cut to it, and then they agree.
  scene_target_set_size(target, 8, 6, 100, 6);
  // Width 100 is cut to the output's 8 and the height of 6 already fits, so both sizes are 8 × 6
  // and the texture is made within this call.
  EXPECT_EQ(target.sizes.internal, (TargetSize{8, 6}));
  ASSERT_EQ(target.recreated, (std::vector<TargetSize>{{8, 6}}));
  // The same size again makes nothing; a new one makes one texture.
  scene_target_resize(target, 8, 6);
  scene_target_resize(target, 9, 6);
  EXPECT_EQ(target.recreated, (std::vector<TargetSize>{{8, 6}, {9, 6}}));
  EXPECT_EQ(target.sizes.allocated, (TargetSize{9, 6}));
}

TEST(SceneMaps, FindByExactBytesAndWalkTheKeysAFrameNoLongerNames) {
  SceneTargets targets;
  for (const char* name : {"a", "b", "c", "d"}) targets.emplace(name, SceneTarget{});
  EXPECT_NE(find_scene_target(targets, "b"), nullptr);
  EXPECT_EQ(find_scene_target(targets, "B"), nullptr);
  // The explicit length keeps the trailing zero byte. Built from the pointer alone, the string
  // would stop at that byte and match "b".
  EXPECT_EQ(find_scene_target(targets, std::string("b\0", 2)), nullptr);

  const std::vector<std::string> named = {"b", "d"};
  std::vector<std::string> stale;
  // The iterator carries the walk's position from one call to the next, so each call goes on after
  // the key it last returned and the loop ends.
  auto it = targets.cbegin();
  while (auto key = next_stale_key(it, targets, named)) stale.push_back(*key);
  EXPECT_EQ(stale, (std::vector<std::string>{"a", "c"}));

  ViewportRenderers renderers;
  renderers.emplace("view", std::make_unique<CountingTarget>());
  EXPECT_NE(find_viewport_renderer(renderers, "view"), nullptr);
  EXPECT_EQ(find_viewport_renderer(renderers, "vie"), nullptr);
}

TEST(PostFormat, HalfFloatOnlyWhenRenderableAndBlendable) {
  namespace usage = vesk_gpu::c::texture_usage;
  const vesk_gpu::TextureFormat half{vesk_gpu::FormatKind::rgba16_float};
  const vesk_gpu::TextureFormat rgba8{vesk_gpu::FormatKind::rgba8_unorm};
  // Half float needs both the render attachment usage and blending. The next two cases remove one
  // of them at a time, and empty capabilities fall back to 8-bit as well.
  EXPECT_EQ(post_format_for({.usages = usage::RenderAttachment | usage::TextureBinding, .sample_counts = {1}, .blendable = true}), half);
  EXPECT_EQ(post_format_for({.usages = usage::TextureBinding, .sample_counts = {1}, .blendable = true}), rgba8);
  EXPECT_EQ(post_format_for({.usages = usage::RenderAttachment, .sample_counts = {1}, .blendable = false}), rgba8);
  EXPECT_EQ(post_format_for({}), rgba8);
}

TEST(TierTest, EqualFieldsCountAsAppliedAndNaNNever) {
  const QualityTier tier{0.75f, 1024, 2};
  EXPECT_FALSE(tier_already_applied(std::nullopt, tier));
  EXPECT_TRUE(tier_already_applied(tier, tier));
  EXPECT_FALSE(tier_already_applied(QualityTier{0.75f, 1024, 1}, tier));
  EXPECT_FALSE(tier_already_applied(QualityTier{0.75f, 512, 2}, tier));
  // NaN is unequal to itself, so a tier with a NaN scale never counts as applied, even against its
  // own copy.
  const QualityTier nan{std::numeric_limits<float>::quiet_NaN(), 1024, 2};
  EXPECT_FALSE(tier_already_applied(nan, nan));
  // Zero gives mode 2, while 1 and the largest byte value both give mode 1.
  EXPECT_EQ(ui_render_mode_for(0), 2);
  EXPECT_EQ(ui_render_mode_for(1), 1);
  EXPECT_EQ(ui_render_mode_for(255), 1);
}

TEST(DefaultPorts, RefuseWithTheUnavailableKind) {
  const SceneRendererPort scenes;
  // One poll with a default waker is enough because the refusal is ready at once. The outer
  // optional says the work finished, the inner result that it failed.
  auto scene = scenes.scene_renderer_new(nullptr, 1, 1)->poll(vesk::Waker());
  ASSERT_TRUE(scene && !*scene);
  EXPECT_EQ(to_string(scene->error()), "render unavailable: the 3D scene renderer is not part of this build");
  const PostStackPort posts;
  auto post = posts.post_stack_pipelines({})->poll(vesk::Waker());
  ASSERT_TRUE(post && !*post);
  EXPECT_EQ(to_string(post->error()), "render unavailable: the post-processing stack is not part of this build");
}

}  // namespace
