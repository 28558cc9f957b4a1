/*
 * Applies scale_effect in place to one effect at a time and compares the whole result with an
 * effect built by hand. Whole comparison matters because it catches a number that was scaled by
 * mistake as well as one that was missed. The cases cover effects made of lengths, effects with no
 * length at all, and mixed ones where only some numbers may change.
 */
#include <gtest/gtest.h>

#include "framework/ui/style/effect.h"

namespace {

using namespace vesk_ui;

TEST(ScaleEffect, ScalesLengthsOnly) {
  const Srgba quarter_black{0, 0, 0, 0.25f};
  Effect shadow{Effect::DropShadow{Shadow{0.0f, 2.0f, 8.0f, quarter_black}}};
  scale_effect(shadow, 2.0f);
  // The offset 2 and the blur 8 double to 4 and 16, while the colour with its alpha of 0.25 stays.
  EXPECT_EQ(shadow, (Effect{Effect::DropShadow{Shadow{0.0f, 4.0f, 16.0f, quarter_black}}}));

  Effect inner{Effect::InnerShadow{Shadow{1.0f, 1.0f, 1.0f, quarter_black}}};
  scale_effect(inner, 3.0f);
  EXPECT_EQ(inner, (Effect{Effect::InnerShadow{Shadow{3.0f, 3.0f, 3.0f, quarter_black}}}));

  Effect glow{Effect::OuterGlow{Glow{2.0f, 1.0f, quarter_black}}};
  scale_effect(glow, 2.0f);
  EXPECT_EQ(glow, (Effect{Effect::OuterGlow{Glow{4.0f, 2.0f, quarter_black}}}));

  ColorAdjust adjust;
  adjust.brightness = 1.2f;
  adjust.hue_deg = 30.0f;
  for (const Effect& unchanged : {Effect{Effect::ColorMatrix{adjust}}, Effect{Effect::OpacityGroup{0.5f}},
                                 Effect{Effect::Emissive{2.0f}}, Effect{Effect::Mask{EffectMask{EffectMask::Image{"m"}}}}}) {
    // Scaling writes in place, so it works on a copy and the original remains for the comparison.
    Effect scaled = unchanged;
    scale_effect(scaled, 2.0f);
    EXPECT_EQ(scaled, unchanged);
  }
}

TEST(ScaleEffect, DecorationInsetsAndRadialRadius) {
  DecorationLayer layer;
  layer.inset = {1, 2, 3, 4};
  layer.opacity = 0.8f;
  layer.paint.value = DecorationPaint::Radial{{0.5f, 0.5f}, 10.0f, {}};
  Effect radial{Effect::Decoration{layer}};
  scale_effect(radial, 1.5f);
  const auto& scaled = std::get<Effect::Decoration>(radial.value).value;
  EXPECT_EQ(scaled.inset, (std::array<float, 4>{1.5f, 3.0f, 4.5f, 6.0f}));
  // The radius is a length, 10 * 1.5 = 15, but the centre keeps its 0.5 and 0.5.
  EXPECT_EQ(std::get<DecorationPaint::Radial>(scaled.paint.value).radius, 15.0f);
  EXPECT_EQ(std::get<DecorationPaint::Radial>(scaled.paint.value).center, (std::array<float, 2>{0.5f, 0.5f}));
  EXPECT_EQ(scaled.opacity, 0.8f);

  layer.paint.value = DecorationPaint::Linear{45.0f, {{Srgba{1, 1, 1, 1}, 0.0f}}};
  // The layer still has its insets 1, 2, 3, 4, since the radial effect scaled its own copy. The
  // angle of 45 and the colour stop must come through unchanged.
  Effect linear{Effect::Decoration{layer}};
  scale_effect(linear, 1.5f);
  DecorationLayer expected = layer;
  expected.inset = {1.5f, 3.0f, 4.5f, 6.0f};
  EXPECT_EQ(linear, (Effect{Effect::Decoration{expected}}));
}

TEST(ScaleEffect, BlurLightingAndNoise) {
  Effect blur{Effect::Blur{4.0f}};
  scale_effect(blur, 0.5f);
  EXPECT_EQ(blur, (Effect{Effect::Blur{2.0f}}));

  CanvasLighting lighting;
  lighting.transform = Affine2d{{1, 2}, {3, 4}, {5, 6}};
  lighting.lights.push_back(Light2d{{10, 20}, 1.0f, {}, 30.0f, 1.0f});
  Effect lit{Effect::Lighting2d{lighting}};
  scale_effect(lit, 2.0f);
  CanvasLighting expected = lighting;
  // All six numbers of the transform double, not only its last pair. The light keeps its own 10,
  // 20 and 30.
  expected.transform = Affine2d{{2, 4}, {6, 8}, {10, 12}};
  EXPECT_EQ(lit, (Effect{Effect::Lighting2d{expected}}));

  Effect noise{Effect::Mask{EffectMask{EffectMask::Noise{NoiseMask{0.5f, 0.1f, 8.0f, -3}}}}};
  scale_effect(noise, 2.0f);
  // Only the 8 is scaled, to 16; the other three numbers of the noise stay.
  EXPECT_EQ(noise, (Effect{Effect::Mask{EffectMask{EffectMask::Noise{NoiseMask{0.5f, 0.1f, 16.0f, -3}}}}}));
}

}  // namespace
