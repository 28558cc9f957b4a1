// The side layers through whole frames on lavapipe, with the recording post path: which frames
// redraw them, into which textures, what they take from the ops, and what the frame composite
// reads from them.
#include "framework/gpu_render/side_layer_encode.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/gpu_render/tests/live_rig.h"

namespace {

using namespace vesk_render;
using vesk_render_testing::Texel;
using vesk_ui::PaintOp;

constexpr std::uint32_t kSide = 32;

PaintOp solid_fill(float x, float y, float w, float h, vesk_math::Srgba c) {
  return PaintOp::FillRect{x, y, w, h, 0, c};
}

// The post path's layers of a rig frame after frame.
struct SideRig {
  vesk_render_testing::LiveRig& rig;
  CompositorLayers& layers() { return rig.presenter->parts.layers; }
  SideLayer& emissive() { return *layers().side_layers.emissive_layer; }
  SideLayer& bypass() { return *layers().side_layers.post_bypass_layer; }
  UiFrameStats stats() const { return rig.presenter->ui_stats; }
  void present(const HostFrame& frame) {
    const auto status = rig.present(frame);
    EXPECT_TRUE(status) << to_string(status.error());
  }
  std::vector<Texel> layer_texels(const SideLayer& layer) const {
    const auto& size = layer.texture_size;
    return vesk_render_testing::texels_of(*rig.presenter->gpu, layer.texture->texture, *vesk_gpu::to_c(layer.format),
                                          size.width, size.height);
  }
  std::array<int, 4> pixel(std::uint32_t x, std::uint32_t y) const { return rig.pixel(x, y); }
  void resize(std::uint32_t width, std::uint32_t height) {
    SurfacePresenter& presenter = *rig.presenter;
    presenter.target_size = {width, height};
    presenter.target = create_host_frame_target(presenter.gpu->device, width, height, presenter.format);
  }
};

// Frames with a post block take the post path, with emissive layers on.
#define SIDE_RIG_OR_END(side_rig)                                  \
  LIVE_RIG_OR_END(side_rig##_live, kSide);                         \
  side_rig##_live.take_the_post_path();                            \
  side_rig##_live.presenter->render_config.emissive_layers = true; \
  SideRig side_rig{side_rig##_live};

// A grey page with a lit red square on the left and a bypassed blue square on the right.
HostFrame lit_frame(vesk_math::Srgba light = {1, 0, 0, 1}) {
  HostFrame frame;
  frame.post_block = PostBlock{.emissive_glow = 1};
  frame.ops = {solid_fill(0, 0, kSide, kSide, {0.5f, 0.5f, 0.5f, 1}),
               PaintOp::EmissivePush{1.0f},
               solid_fill(2, 2, 12, 12, light),
               PaintOp::EmissivePop{},
               PaintOp::PostBypassPush{},
               solid_fill(18, 2, 12, 12, {0, 0, 1, 1}),
               PaintOp::PostBypassPop{}};
  return frame;
}

bool near(const std::array<int, 4>& got, const std::array<int, 4>& want) {
  return vesk_render_testing::pixel_near(got, want, 1);
}

float alpha_at(const std::vector<Texel>& texels, std::uint32_t x, std::uint32_t y) { return texels[y * kSide + x][3]; }

// Frame after frame on one compositor: the layers redraw exactly when the root list or the size
// changed, reuse their textures while the size holds, and a layer without its section keeps its
// texture but is not composited.
TEST(SideLayerFrames, RedrawOnlyWhenTheRootListOrTheSizeChanges) {
  SIDE_RIG_OR_END(rig);
  HostFrame frame = lit_frame();
  rig.present(frame);
  ASSERT_TRUE(rig.layers().side_layers.emissive_layer && rig.layers().side_layers.post_bypass_layer);
  for (SideLayer* layer : {&rig.emissive(), &rig.bypass()}) {
    SCOPED_TRACE(layer->post_bypass ? "post-bypass" : "emissive");
    EXPECT_TRUE(layer->active && layer->has_content && layer->drawn);
    ASSERT_TRUE(layer->texture);
    EXPECT_EQ(layer->texture_size, (TargetSize{kSide, kSide}));
    EXPECT_FALSE(layer->crop);
  }
  {
    SCOPED_TRACE("each layer holds its own section only");
    // Content outside the light is drawn unlit, so that it hides the light under it.
    const auto light = rig.layer_texels(rig.emissive());
    EXPECT_GT(light[8 * kSide + 8][0], 0.9f);
    EXPECT_EQ(light[8 * kSide + 24][2], 0.0f);
    const auto kept = rig.layer_texels(rig.bypass());
    EXPECT_EQ(alpha_at(kept, 8, 8), 0.0f);
    EXPECT_EQ(kept[8 * kSide + 24], (Texel{0, 0, 1, 1}));
    // The bypassed square is drawn over the post path's result.
    EXPECT_PRED2(near, rig.pixel(24, 8), (std::array<int, 4>{0, 0, 255, 255}));
  }
  vesk_gpu::TextureHandle emissive_texture = rig.emissive().texture->texture;
  vesk_gpu::TextureHandle bypass_texture = rig.bypass().texture->texture;

  {
    SCOPED_TRACE("the same frame again draws nothing at all");
    const UiFrameStats before = rig.stats();
    rig.present(frame);
    EXPECT_EQ(rig.stats().draw_calls, before.draw_calls);
    EXPECT_EQ(rig.stats().render_passes, before.render_passes);
  }
  {
    SCOPED_TRACE("a changed root list redraws both layers into the textures they have");
    frame = lit_frame({0, 1, 0, 1});
    const UiFrameStats before = rig.stats();
    rig.present(frame);
    EXPECT_GE(rig.stats().render_passes, before.render_passes + 3);  // the root and both layers
    EXPECT_EQ(rig.emissive().texture->texture.get(), emissive_texture.get());
    EXPECT_EQ(rig.bypass().texture->texture.get(), bypass_texture.get());
    const auto light = rig.layer_texels(rig.emissive());
    EXPECT_GT(light[8 * kSide + 8][1], light[8 * kSide + 8][0]);  // now green
  }
  {
    SCOPED_TRACE("without its section the post-bypass layer keeps its texture and is not composited");
    HostFrame unbypassed = frame;
    unbypassed.ops.erase(unbypassed.ops.begin() + 4, unbypassed.ops.end());
    rig.present(unbypassed);
    EXPECT_TRUE(rig.bypass().active);
    EXPECT_FALSE(rig.bypass().has_content);
    EXPECT_EQ(rig.bypass().texture->texture.get(), bypass_texture.get());
    EXPECT_FALSE(side_layer_output_view(rig.bypass()));
    EXPECT_PRED2(near, rig.pixel(24, 8), (std::array<int, 4>{128, 128, 128, 255}));  // the page, not the old square
  }
  {
    SCOPED_TRACE("a resize redraws both layers into new textures");
    rig.resize(kSide, kSide / 2);
    const UiFrameStats before = rig.stats();
    rig.present(frame);
    EXPECT_GE(rig.stats().render_passes, before.render_passes + 3);
    for (SideLayer* layer : {&rig.emissive(), &rig.bypass()}) {
      EXPECT_EQ(layer->texture_size, (TargetSize{kSide, kSide / 2}));
      EXPECT_TRUE(layer->has_content && layer->drawn);
    }
    EXPECT_NE(rig.emissive().texture->texture.get(), emissive_texture.get());
    EXPECT_NE(rig.bypass().texture->texture.get(), bypass_texture.get());
  }
  {
    SCOPED_TRACE("a frame without a post block switches both layers off");
    HostFrame plain = frame;
    plain.post_block.reset();
    rig.present(plain);
    for (SideLayer* layer : {&rig.emissive(), &rig.bypass()}) {
      EXPECT_FALSE(layer->active || layer->has_content || layer->drawn);
      EXPECT_FALSE(side_layer_output_view(*layer));
    }
    // The root draws the bypassed square itself again.
    EXPECT_PRED2(near, rig.pixel(24, 8), (std::array<int, 4>{0, 0, 255, 255}));
  }
}

// What the emissive layer takes from the ops, read back from its texture: the effect group open
// around the light is taken whole, and backdrop blurs and tilt-shifts never reach it. A blur group at the
// frame's edge draws the frame enlarged; the layer is then cropped as the root is.
TEST(SideLayerFrames, TheEmissiveWalkTakesTheGroupAroundTheLightAndNothingThatReadsTheRoot) {
  SIDE_RIG_OR_END(rig);
  const auto light_of = [&](std::vector<PaintOp> ops) {
    HostFrame frame;
    frame.post_block = PostBlock{.emissive_glow = 1};
    frame.ops = std::move(ops);
    rig.present(frame);
    EXPECT_TRUE(rig.emissive().has_content);
    return rig.layer_texels(rig.emissive());
  };
  const std::vector<PaintOp> lit{PaintOp::EmissivePush{1.0f}, solid_fill(4, 4, 24, 24, {1, 1, 1, 1}),
                                 PaintOp::EmissivePop{}};
  const auto plain = light_of(lit);
  ASSERT_GT(alpha_at(plain, 16, 16), 0.9f);

  // The walk starts at the group open around the light, so the group's earlier content (drawn
  // unlit, hiding the light under it) is in the layer; a group closed before the light is not.
  const vesk_ui::EffectGroup group{{}, 0, 0, kSide, kSide};
  const PaintOp unlit = solid_fill(0, 0, 3, 3, {0, 0, 1, 1});
  const std::vector<PaintOp> open{PaintOp::effect_push(group), unlit, lit[0], lit[1], lit[2], PaintOp::EffectPop{}};
  EXPECT_EQ(alpha_at(light_of(open), 1, 1), 1.0f);
  const std::vector<PaintOp> closed{PaintOp::effect_push(group), unlit, PaintOp::EffectPop{}, lit[0], lit[1], lit[2]};
  EXPECT_EQ(alpha_at(light_of(closed), 1, 1), 0.0f);

  vesk_ui::TiltShift shift;
  shift.centre = {0.5f, 0.5f};
  shift.band = 2;
  shift.falloff = 4;
  shift.blur = 4;
  std::vector<PaintOp> blurred = lit;
  blurred.insert(blurred.end() - 1, {PaintOp::BackdropBlur{0, 0, kSide, kSide, 0, 4}, PaintOp::TiltShift{0, 0, kSide, kSide, shift}});
  EXPECT_EQ(light_of(blurred), plain);

  // A blur 1 pixel inside the left edge keeps the margins.
  std::vector<PaintOp> edged = lit;
  edged.push_back(PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, kSide, kSide, 2)));
  edged.push_back(solid_fill(1, 10, 6, 6, {0, 0, 0, 1}));
  edged.push_back(PaintOp::EffectPop{});
  HostFrame frame;
  frame.post_block = PostBlock{.emissive_glow = 1};
  frame.ops = edged;
  rig.present(frame);
  const SideLayer& emissive = rig.emissive();
  ASSERT_TRUE(emissive.crop);
  EXPECT_EQ(emissive.crop->width, kSide);
  EXPECT_EQ(emissive.crop->height, kSide);
  EXPECT_GT(emissive.texture_size.width, kSide);
  EXPECT_EQ(side_layer_output_view(emissive)->get(), emissive.crop->texture.view.get());
  const auto cropped = vesk_render_testing::texels_of(*rig.rig.presenter->gpu, emissive.crop->texture.texture,
                                                      *vesk_gpu::to_c(emissive.format), kSide, kSide);
  EXPECT_NEAR(alpha_at(cropped, 16, 16), alpha_at(plain, 16, 16), 0.01f);
  EXPECT_EQ(alpha_at(cropped, 1, 1), 0.0f);
}

}  // namespace
