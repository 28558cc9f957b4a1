// The scene post stack behind a presenter's post port: a UI frame with a post block goes through
// "ui-hdr", the neutral chain and the tone map into the window's sRGB target.
#include <gtest/gtest.h>

#include "framework/gpu_render/post_stack/pipelines.h"
#include "framework/gpu_render/post_stack/scene_post_stack.h"
#include "framework/gpu_render/tests/live_rig.h"
#include "framework/gpu_render/vector_layer.h"
#include "framework/gpu_render/vector_pipelines.h"
#include "framework/vector/path_builder.h"
#include "framework/vector/vector_items.h"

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

// The overlay bodies' vector layer: a frame whose layer has no draw commands still clears it, so
// last frame's paths do not come back over the target.
TEST(PostStackBodies, AVectorLayerWithoutCommandsStillClears) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  namespace c = vesk_gpu::c;
  const vesk_gpu::TextureFormat rgba8{vesk_gpu::FormatKind::rgba8_unorm};
  auto pipelines = vesk_gpu::block_on(vesk_render::build_vector_pipelines(gpu, rgba8));
  ASSERT_TRUE(pipelines) << to_string(pipelines.error());
  auto layer = vesk_render::vector_layer_resources(gpu, *pipelines, 8, 8);
  ASSERT_TRUE(layer) << to_string(layer.error());
  const auto target =
      gpu.device.create_texture({.label = "target",
                                 .usage = c::texture_usage::RenderAttachment | c::texture_usage::CopySrc,
                                 .width = 8,
                                 .height = 8});
  const auto view = vesk_gpu::create_view(target);
  const auto composite = [&] {
    auto encoder = gpu.device.create_command_encoder("vector-test");
    { encoder.begin_render_pass("clear", view, vesk_gpu::ClearColor{0, 0, 1, 1}); }
    vesk_render::vector_composite_pass(*layer, *pipelines, encoder, view);
    gpu.device.submit_one(encoder.finish("vector-test"));
    return texels_of(gpu, target, c::WGPUTextureFormat::RGBA8Unorm, 8, 8);
  };
  vesk_vector::VectorItems items;
  vesk_vector::push_draw_item(items, {vesk_vector::rect_path(0, 0, 8, 8),
                                      {vesk_ui::PathStyle::Fill{vesk_vector::FillRule::NonZero}},
                                      {vesk_ui::PathPaint::Solid{vesk_math::Srgba{1, 0, 0, 1}}},
                                      {}});
  ASSERT_TRUE(vesk_render::prepare_vector_layer(*layer, gpu, *pipelines, items));
  expect_texel_near(composite()[27], {1, 0, 0, 1}, 1.0f / 255, "drawn");
  ASSERT_TRUE(vesk_render::prepare_vector_layer(*layer, gpu, *pipelines, {}));
  EXPECT_TRUE(layer->records.empty());
  for (const Texel& t : composite()) expect_texel_near(t, {0, 0, 1, 1}, 1.0f / 255, "empty layer");
}

}  // namespace
}  // namespace vesk_render_testing
