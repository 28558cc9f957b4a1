#include <gtest/gtest.h>

#include "framework/paint/software/software_canvas.h"
#include "framework/paint/software/tests/canvas_fixtures.h"
#include "framework/vector/path_builder.h"

namespace vesk_paint::software {
namespace {

using testing::filled;
using testing::picture;
using testing::Pixel;
using testing::pixel_at;
using vesk_ui::PaintOp;

using testing::kBlack;
constexpr Pixel kWhitePixel{255, 255, 255, 255};

vesk_ui::EffectGroup blur_group(std::initializer_list<float> radii) {
  vesk_ui::EffectGroup group;
  for (const float r : radii) group.effects.push_back(vesk_ui::Effect{vesk_ui::Effect::Blur{r}});
  return group;
}

TEST(ShapedClips, RoundedClipRestoresWhatLiesOutsideItsShape) {
  // Radius 0.5 is a plain rectangle: nothing is restored at the pop.
  SoftwareCanvas plain = filled(4, 4, kWhitePixel);
  plain.draw_ops({{PaintOp::ClipPush{0, 0, 4, 4, 0.5f}, PaintOp::FillRect{0, 0, 4, 4, 0, kBlack}, PaintOp::ClipPop{}}});
  EXPECT_EQ(pixel_at(plain, 0, 0), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(plain.soft_edge_count, 0u);
  // Radius 0.6: the corners are partly outside and blend back towards what was there.
  SoftwareCanvas soft = filled(4, 4, kWhitePixel);
  soft.draw_ops({{PaintOp::ClipPush{0, 0, 4, 4, 0.6f}, PaintOp::FillRect{0, 0, 4, 4, 0, kBlack}, PaintOp::ClipPop{}}});
  EXPECT_GT(pixel_at(soft, 0, 0)[0], 0);
  EXPECT_EQ(pixel_at(soft, 1, 1), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(soft.soft_edge_count, 4u);
  // A larger radius keeps the corner pixels wholly as they were.
  SoftwareCanvas round = testing::transparent_canvas(8, 8);
  round.draw_ops({{PaintOp::ClipPush{0, 0, 8, 8, 4}, PaintOp::FillRect{0, 0, 8, 8, 0, kBlack}, PaintOp::ClipPop{}}});
  EXPECT_EQ(pixel_at(round, 0, 0)[3], 0);
  EXPECT_EQ(pixel_at(round, 4, 4)[3], 255);
}

TEST(ShapedClips, AClipThatCannotBeBuiltClipsEverythingUntilItsPop) {
  SoftwareCanvas canvas = filled(8, 8, kWhitePixel);
  vesk_ui::ClipPath outside;
  outside.path = vesk_vector::rect_path(20, 20, 4, 4);
  canvas.draw_ops({{PaintOp::ClipPush{0, 0, 8, 8, 0}, PaintOp::clip_path(outside), PaintOp::FillRect{0, 0, 8, 8, 0, kBlack},
                    PaintOp::ClipPop{}, PaintOp::ClipPop{}}});
  EXPECT_TRUE(std::all_of(canvas.pixels.begin(), canvas.pixels.end(), [](std::uint8_t b) { return b == 255; }));
}

TEST(EffectLayers, ARoundedClipOpenedInsideALayerKeepsGuardingAfterIt) {
  // effect_push, rounded clip_push, fill, effect_pop, fill, clip_pop: both fills are masked.
  SoftwareCanvas canvas = filled(8, 8, kWhitePixel);
  canvas.draw_ops({{PaintOp::effect_push({}), PaintOp::ClipPush{0, 0, 8, 8, 4}, PaintOp::FillRect{0, 0, 8, 8, 0, kBlack},
                    PaintOp::EffectPop{}, PaintOp::FillRect{0, 0, 8, 8, 0, {1, 0, 0, 1}}, PaintOp::ClipPop{}}});
  EXPECT_EQ(pixel_at(canvas, 0, 0), kWhitePixel);
  EXPECT_EQ(pixel_at(canvas, 4, 4), (Pixel{255, 0, 0, 255}));
  EXPECT_TRUE(canvas.soft_clips.empty());
}

TEST(EffectLayers, ALayerCompositesInsideTheClipItSaved) {
  // clip_push, effect_push, clip_pop, effect_pop: the pop lowers the layer's clip base, so the fill
  // is not limited inside the layer, but the composite is limited to the clip saved at the push.
  SoftwareCanvas canvas = testing::transparent_canvas(4, 2);
  canvas.run_op(PaintOp::ClipPush{0, 0, 2, 2, 0});
  canvas.run_op(PaintOp::effect_push({}));
  EXPECT_EQ(canvas.layers.back().clip_base, 1u);
  canvas.run_op(PaintOp::ClipPop{});
  EXPECT_EQ(canvas.layers.back().clip_base, 0u);
  canvas.run_op(PaintOp::FillRect{0, 0, 4, 2, 0, kBlack});
  EXPECT_EQ(picture(canvas), (std::vector<std::string>{"####", "####"}));  // the layer's own buffer
  canvas.run_op(PaintOp::EffectPop{});
  EXPECT_EQ(picture(canvas), (std::vector<std::string>{"##..", "##.."}));
}

TEST(EffectLayers, WithoutBlurTheContentIsCompositedUnderTheBlendModeOfThePush) {
  const Pixel under{204, 153, 102, 255};
  const vesk_math::Srgba grey{0.5f, 0.5f, 0.5f, 1};
  SoftwareCanvas normal = filled(2, 2, under);
  normal.draw_ops({{PaintOp::effect_push({}), PaintOp::FillRect{0, 0, 2, 2, 0, grey}, PaintOp::EffectPop{}}});
  EXPECT_EQ(pixel_at(normal, 0, 0), (Pixel{128, 128, 128, 255}));
  SoftwareCanvas multiplied = filled(2, 2, under);
  multiplied.draw_ops({{PaintOp::BlendPush{vesk_ui::BlendMode::Multiply}, PaintOp::effect_push({}),
                        PaintOp::FillRect{0, 0, 2, 2, 0, grey}, PaintOp::EffectPop{}, PaintOp::BlendPop{}}});
  const Pixel p = pixel_at(multiplied, 1, 1);
  EXPECT_NEAR(p[0], 102, 1);
  EXPECT_NEAR(p[1], 77, 1);
  EXPECT_NEAR(p[2], 51, 1);
}

TEST(EffectLayers, DirtyBoundsGrowByThreeRadiiPerBlur) {
  SoftwareCanvas canvas = testing::transparent_canvas(100, 100);
  canvas.run_op(PaintOp::effect_push({}));
  canvas.run_op(PaintOp::effect_push(blur_group({2, 3})));
  canvas.run_op(PaintOp::FillRect{50, 50, 1, 1, 0, kBlack});
  // The fill's dirty rectangle is its bounds grown by 4.
  EXPECT_EQ(canvas.layers.back().dirty, (std::array<std::uint32_t, 4>{46, 46, 55, 55}));
  canvas.run_op(PaintOp::EffectPop{});
  // Composited over the dirty bounds plus 3 x 2 + 3 x 3 on every side, marked into the outer layer.
  EXPECT_EQ(canvas.layers.back().dirty, (std::array<std::uint32_t, 4>{31, 31, 70, 70}));
  // The recycled buffer is transparent again.
  ASSERT_EQ(canvas.buffer_pool.size(), 1u);
  EXPECT_TRUE(std::all_of(canvas.buffer_pool[0].begin(), canvas.buffer_pool[0].end(), [](std::uint8_t b) { return b == 0; }));
  // The dot is blurred twice: it spreads and dims.
  EXPECT_GT(pixel_at(canvas, 52, 50)[3], 0);
  EXPECT_LT(pixel_at(canvas, 50, 50)[3], 128);
}

TEST(EffectLayers, MarginAroundTheTarget) {
  // A Blur of 10 grows the working target by 30 on each side.
  const std::vector<PaintOp> ops{PaintOp::effect_push(blur_group({10})), PaintOp::FillRect{-10, 0, 10, 20, 0, kBlack},
                                 PaintOp::EffectPop{}};
  const auto margin = SoftwareCanvas::list_pixel_margin(ops);
  EXPECT_EQ((std::array<std::uint32_t, 4>{margin.left, margin.top, margin.right, margin.bottom}),
            (std::array<std::uint32_t, 4>{30, 30, 30, 30}));
  // What is drawn past the left edge bleeds in through the blur, and the canvas keeps its size.
  SoftwareCanvas canvas = testing::transparent_canvas(60, 20);
  canvas.draw_ops(ops);
  EXPECT_EQ(canvas.width, 60u);
  EXPECT_EQ(canvas.pixels.size(), 60u * 20u * 4u);
  EXPECT_GT(pixel_at(canvas, 0, 10)[3], 20);
  EXPECT_EQ(pixel_at(canvas, 59, 10)[3], 0);
  // Nested layers add up, a transition counts its scenes, and a pop restores the enclosing reach.
  vesk_ui::TransitionOp t;
  t.incoming = {PaintOp::effect_push(blur_group({2})), PaintOp::EffectPop{}};
  const std::vector<PaintOp> nested{PaintOp::effect_push(blur_group({1})), PaintOp::transition(t), PaintOp::EffectPop{},
                                    PaintOp::EffectPop{}, PaintOp::effect_push(blur_group({0.5f}))};
  EXPECT_EQ(SoftwareCanvas::list_pixel_margin(nested).left, 9u);
}

TEST(EffectLayers, WhatIsLeftOpenIsClosedAtTheEndOfTheList) {
  SoftwareCanvas canvas = testing::transparent_canvas(8, 8);
  canvas.draw_ops({{PaintOp::ClipPush{0, 0, 8, 8, 4}, PaintOp::effect_push({}), PaintOp::FillRect{0, 0, 8, 8, 0, kBlack}}});
  EXPECT_TRUE(canvas.layers.empty());
  EXPECT_EQ(pixel_at(canvas, 4, 4)[3], 255);  // the layer was composited
  EXPECT_EQ(pixel_at(canvas, 0, 0)[3], 0);    // and the rounded clip restored
  // An unmatched effect_pop does nothing.
  canvas.draw_ops({{PaintOp::EffectPop{}, PaintOp::FillRect{0, 0, 1, 1, 0, {1, 0, 0, 1}}}});
  EXPECT_EQ(pixel_at(canvas, 0, 0), (Pixel{255, 0, 0, 255}));
}

}  // namespace
}  // namespace vesk_paint::software
