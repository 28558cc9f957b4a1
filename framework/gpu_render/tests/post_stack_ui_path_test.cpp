// The scene post stack behind a presenter's post port: a UI frame with a post block goes through
// "ui-hdr", the neutral chain and the tone map into the window's sRGB target.
#include <gtest/gtest.h>

#include "framework/gpu_render/post_stack/pipelines.h"
#include "framework/gpu_render/post_stack/scene_post_stack.h"
#include "framework/gpu_render/tests/live_rig.h"

namespace vesk_render_testing {
namespace {

using vesk_render::HostFrame;
using vesk_render::PostBlock;
using vesk_ui::PaintOp;

constexpr std::uint32_t kSide = 16;

TEST(PostStackUiPath, APostFrameResolvesThroughTheSceneStack) {
  LIVE_RIG_OR_END(rig, kSide);
  rig.presenter->post_stacks = std::make_shared<vesk_render::ScenePostStackPort>();
  HostFrame frame;
  frame.post_block = PostBlock{};
  frame.clear_color = {0, 0, 1, 1};
  frame.ops = {PaintOp::FillRect{0, 0, float(kSide), float(kSide), 0, {1, 0, 0, 1}}};
  auto status = rig.present(frame);
  ASSERT_TRUE(status) << to_string(status.error());
  ASSERT_TRUE(rig.presenter->ui_post);
  EXPECT_NE(dynamic_cast<vesk_render::ScenePostStack*>(rig.presenter->ui_post->stack.get()), nullptr);
  // Red through clamp-only tone mapping, within the display dither.
  EXPECT_TRUE(pixel_near(rig.pixel(4, 4), {255, 0, 0, 255}, 1));

  // Nothing painted: the HDR target is cleared to the frame's clear colour and resolved.
  HostFrame empty = frame;
  empty.ops.clear();
  status = rig.present(empty);
  ASSERT_TRUE(status) << to_string(status.error());
  EXPECT_TRUE(pixel_near(rig.pixel(4, 4), {0, 0, 255, 255}, 1));
}

}  // namespace
}  // namespace vesk_render_testing
