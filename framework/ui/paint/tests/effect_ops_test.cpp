// Effect values as the painters and the motion system use them: the blur-only reduction, the blur
// reach against the box widths, scaling, outsets, the animatable-parameter table and equality.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "framework/ui/paint/effect_ops.h"
#include "framework/ui/tests/special_floats.h"

namespace {

using namespace vesk_ui;

using vesk_ui_test_floats::kNaN;
using vesk_ui_test_floats::kInf;

Effect blur(float radius) { return Effect{Effect::Blur{radius}}; }
Effect drop_shadow(float dx, float dy, float b) { return Effect{Effect::DropShadow{Shadow{dx, dy, b, {}}}}; }

float blur_of(const Effect& effect) { return std::get<Effect::Blur>(effect.value).radius; }

TEST(BlurOnlyEffectGroup, KeepsBlursHeldToTheDrawnRange) {
  const EffectGroup group{{drop_shadow(1, 2, 3), blur(80), blur(kNaN), Effect{Effect::OpacityGroup{0.5f}}, blur(-2)},
                          kInf, 3.0f, -5.0f, kNaN};
  const EffectGroup reduced = blur_only_effect_group(group);
  ASSERT_EQ(reduced.effects.size(), 3u);
  EXPECT_EQ(blur_of(reduced.effects[0]), 64.0f);
  EXPECT_EQ(blur_of(reduced.effects[1]), 0.0f);
  EXPECT_EQ(blur_of(reduced.effects[2]), 0.0f);
  EXPECT_EQ(reduced.x, 0.0f);
  EXPECT_EQ(reduced.y, 3.0f);
  EXPECT_EQ(reduced.w, 0.0f);
  EXPECT_EQ(reduced.h, 0.0f);
  EXPECT_EQ(blur_only_effect_group(EffectGroup{{drop_shadow(1, 1, 1)}, 1, 2, 3, 4}),
            (EffectGroup{{}, 1, 2, 3, 4}));
  EXPECT_EQ(EffectGroup::blur(1, 2, 3, 4, 5.0f), (EffectGroup{{blur(5.0f)}, 1, 2, 3, 4}));
}

TEST(BlurReach, SumOfBoxRadii) {
  for (const float sigma : {0.0f, -3.0f, kNaN, kInf}) EXPECT_EQ(blur_reach(sigma), 0u) << sigma;
  EXPECT_EQ(blur_reach(2.0f), 4u);
  EXPECT_EQ(blur_reach(64.0f), 190u);
  EXPECT_EQ(blur_reach(0.5f), 0u);
}

TEST(ScaleEffect, LengthsOnly) {
  Effect glow{Effect::OuterGlow{Glow{3.0f, 1.5f, {0.1f, 0.2f, 0.3f, 0.4f}}}};
  scale_effect(glow, 2.0f);
  EXPECT_EQ(glow, (Effect{Effect::OuterGlow{Glow{6.0f, 3.0f, {0.1f, 0.2f, 0.3f, 0.4f}}}}));

  Effect noise{Effect::Mask{EffectMask{EffectMask::Noise{NoiseMask{0.4f, 0.1f, 8.0f, -7}}}}};
  scale_effect(noise, 2.0f);
  EXPECT_EQ(noise, (Effect{Effect::Mask{EffectMask{EffectMask::Noise{NoiseMask{0.4f, 0.1f, 16.0f, -7}}}}}));

  const EffectGroup group{{blur(2.0f), Effect{Effect::Emissive{0.5f}}}, 1, 2, 3, 4};
  EXPECT_EQ(scale_effect_group(group, 2.0f), (EffectGroup{{blur(4.0f), Effect{Effect::Emissive{0.5f}}}, 2, 4, 6, 8}));
}

TEST(ScaleEffectGroup, NonUniformMapsRectangleAndLighting) {
  CanvasLighting lighting;
  lighting.transform = Affine2d{{1.0f, 2.0f}, {3.0f, 4.0f}, {5.0f, 6.0f}};
  const EffectGroup group{{Effect{Effect::Lighting2d{lighting}}, blur(3.0f)}, 10, 20, 30, 40};
  const EffectGroup scaled = scale_effect_group(group, 2.0f, 0.5f, 1.0f, -1.0f);
  EXPECT_EQ(scaled.x, 21.0f);
  EXPECT_EQ(scaled.y, 9.0f);
  EXPECT_EQ(scaled.w, 60.0f);
  EXPECT_EQ(scaled.h, 20.0f);
  const Affine2d& m = std::get<Effect::Lighting2d>(scaled.effects[0].value).value.transform;
  EXPECT_EQ(m, (Affine2d{{2.0f, 1.0f}, {6.0f, 2.0f}, {11.0f, 2.0f}}));
  // sqrt(|2 * 0.5|) = 1: the blur is a length in the mean of both axes.
  EXPECT_EQ(blur_of(scaled.effects[1]), 3.0f);
}

TEST(EffectOutset, PerVariant) {
  EXPECT_EQ(effect_outset(drop_shadow(10.0f, 0.0f, 4.0f)), (EffectOutset{0.0f, 6.0f, 16.0f, 6.0f}));
  EXPECT_EQ(effect_outset(drop_shadow(0.0f, 0.0f, -4.0f)), (EffectOutset{}));
  EXPECT_EQ(effect_outset(Effect{Effect::OuterGlow{Glow{2.0f, 1.0f, {}}}}), (EffectOutset{4.0f, 4.0f, 4.0f, 4.0f}));
  EXPECT_EQ(effect_outset(blur(2.0f)), (EffectOutset{6.0f, 6.0f, 6.0f, 6.0f}));
  EXPECT_EQ(effect_outset(Effect{Effect::InnerShadow{Shadow{5, 5, 5, {}}}}), (EffectOutset{}));
}

TEST(EffectParam, TableOfLocations) {
  Effect decoration{Effect::Decoration{DecorationLayer{}}};
  std::get<Effect::Decoration>(decoration.value).value.opacity = 0.7f;
  float* opacity = effect_param(decoration, EffectParam::Opacity);
  ASSERT_NE(opacity, nullptr);
  EXPECT_EQ(*opacity, 0.7f);
  *opacity = 0.2f;
  EXPECT_EQ(std::get<Effect::Decoration>(decoration.value).value.opacity, 0.2f);

  Effect gradient{Effect::Mask{EffectMask{EffectMask::Gradient{GradientMask{0.0f, {}, 0.25f}}}}};
  EXPECT_EQ(effect_param(gradient, EffectParam::NoiseThreshold), nullptr);
  ASSERT_NE(effect_param(gradient, EffectParam::GradientMaskOffset), nullptr);
  EXPECT_EQ(*effect_param(gradient, EffectParam::GradientMaskOffset), 0.25f);

  // Every index against every variant: which ones have a number.
  const std::vector<Effect> all{drop_shadow(1, 2, 3),
                                Effect{Effect::OuterGlow{Glow{}}},
                                Effect{Effect::InnerShadow{Shadow{}}},
                                blur(1.0f),
                                Effect{Effect::ColorMatrix{ColorAdjust{}}},
                                Effect{Effect::Lighting2d{CanvasLighting{}}},
                                Effect{Effect::OpacityGroup{1.0f}},
                                Effect{Effect::Mask{EffectMask{EffectMask::Noise{NoiseMask{}}}}},
                                decoration,
                                Effect{Effect::Emissive{1.0f}}};
  // One row per effect above: the parameter indices it has.
  const std::vector<std::vector<int>> has{{0, 1, 2, 4}, {2, 3, 4}, {0, 1, 2, 4}, {2}, {5, 6, 7, 8, 9, 10, 11, 12},
                                          {},           {13},      {14, 15},    {13}, {17}};
  for (std::size_t e = 0; e < all.size(); ++e) {
    for (int i = 0; i < static_cast<int>(kEffectParamCount); ++i) {
      const bool expected = std::ranges::find(has[e], i) != has[e].end();
      EXPECT_EQ(effect_param(all[e], static_cast<EffectParam>(i)) != nullptr, expected) << e << " " << i;
    }
  }
}

TEST(EffectsEqual, ByContent) {
  const std::vector<PathEl> els{PathEl{PathEl::MoveTo{{0.0f, 0.0f}}}, PathEl{PathEl::LineTo{{4.0f, 1.0f}}},
                                PathEl{PathEl::Close{}}};
  const std::vector<Effect> a{Effect{Effect::Mask{EffectMask{VectorPath(els)}}}, blur(1.0f)};
  const std::vector<Effect> b{Effect{Effect::Mask{EffectMask{VectorPath(els)}}}, blur(1.0f)};
  EXPECT_TRUE(effects_equal(a, b));
  EXPECT_FALSE(effects_equal(a, std::vector<Effect>{a[0]}));
  const std::vector<Effect> with_nan{blur(kNaN)};
  EXPECT_FALSE(effects_equal(with_nan, with_nan));
  // A copy shares the path and compares equal to the original.
  const std::vector<Effect> copy = a;
  EXPECT_TRUE(effects_equal(a, copy));
}

}  // namespace
