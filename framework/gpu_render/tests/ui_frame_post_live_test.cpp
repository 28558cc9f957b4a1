// The UI post path and the scene capture read-back through the live renderer on lavapipe: a post
// frame's scene viewport lands under its UI in "ui-hdr", and a shown scene reads back as the
// window shows it.
#include <gtest/gtest.h>

#include "framework/gpu_render/post_stack/pipelines.h"
#include "framework/gpu_render/scene_view_capture.h"
#include "framework/gpu_render/tests/live_rig.h"

namespace vesk_render_testing {
namespace {

using vesk_render::HostFrame;
using vesk_render::PostBlock;
using vesk_render::SceneViewportRequest;
using vesk_ui::PaintOp;

constexpr std::uint32_t kSide = 16;

TEST(UiFramePostLive, TheViewportStaysUnderTheUiThroughThePostStack) {
  LIVE_RIG_OR_END(rig, kSide);
  rig.presenter->post_stacks = std::make_shared<vesk_render::ScenePostStackPort>();
  HostFrame frame;
  frame.post_block = PostBlock{};
  frame.clear_color = {0, 0, 1, 1};
  // The viewport covers the left half; the UI paints red over the right quarter only.
  frame.scene_viewports = {SceneViewportRequest{"view", color_scene(0, 1, 0), {0, 0, int(kSide / 2), int(kSide)}}};
  frame.ops = {PaintOp::FillRect{kSide * 0.75f, 0, kSide / 4.0f, float(kSide), 0, {1, 0, 0, 1}}};
  auto status = rig.present(frame);
  ASSERT_TRUE(status) << to_string(status.error());
  EXPECT_TRUE(pixel_near(rig.pixel(2, 8), {0, 255, 0, 255}, 1));        // the viewport, under the UI
  EXPECT_TRUE(pixel_near(rig.pixel(kSide - 2, 8), {255, 0, 0, 255}, 1));  // the UI
  EXPECT_TRUE(pixel_near(rig.pixel(10, 8), {0, 0, 255, 255}, 1));       // the clear colour between
}

TEST(SceneViewCapture, AShownSceneReadsBackAndAnUnknownNameIsNotDrawn) {
  LIVE_RIG_OR_END(rig, kSide);
  HostFrame frame;
  frame.scene_viewports = {SceneViewportRequest{"view", color_scene(0.5, 0, 1), {0, 0, 4, 2}}};
  auto status = rig.present(frame);
  ASSERT_TRUE(status) << to_string(status.error());
  EXPECT_FALSE(vesk_render::read_scene_view_pixels(*rig.presenter, "other"));
  EXPECT_FALSE(vesk_render::read_scene_view_pixels(*rig.presenter, "View"));  // names compare exactly
  const auto pixels = vesk_render::read_scene_view_pixels(*rig.presenter, "view");
  ASSERT_TRUE(pixels);
  const vesk_render::TargetSize size = rig.presenter->viewport_renderers.at("view")->sizes.allocated;
  ASSERT_EQ(pixels->width, size.width);
  ASSERT_EQ(pixels->height, size.height);
  ASSERT_EQ(pixels->rgba.size(), std::size_t{size.width} * size.height * 4);
  // Linear 0.5 encodes to 188: the bytes are what the window shows.
  for (std::size_t i = 0; i < pixels->rgba.size(); i += 4) {
    EXPECT_NEAR(pixels->rgba[i], 188, 1) << i;
    EXPECT_EQ(pixels->rgba[i + 1], 0) << i;
    EXPECT_EQ(pixels->rgba[i + 2], 255) << i;
    EXPECT_EQ(pixels->rgba[i + 3], 255) << i;
  }
}

}  // namespace
}  // namespace vesk_render_testing
