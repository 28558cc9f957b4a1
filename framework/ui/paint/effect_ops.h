#pragma once
// The operations both painters and the motion system perform on effect values: the blur-only form
// of a group that the painters actually draw, how far each effect paints outside its box, how far a
// blur spreads, scaling a group, and where each animatable number lives inside an effect.
//
// Copying and releasing are the value semantics of `Effect` itself (a shared path gains or drops one
// reference); equality is the records' own operator==, the one change-detection equality.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/ui/paint/paint_op.h"
#include "framework/ui/style/effect.h"

namespace vesk_ui {

// Two effect lists of the same length, pairwise equal (NaN never equal, a mask path by its elements).
bool effects_equal(std::span<const Effect> a, std::span<const Effect> b);

// The group with every effect scaled uniformly by `factor` (scale_effect's table) and all four
// rectangle numbers multiplied by it.
EffectGroup scale_effect_group(const EffectGroup& group, float factor);
// The group as an op scaled by (sx, sy) about the origin and then offset by (tx, ty) carries it: the
// rectangle mapped, each lighting transform premultiplied by diag(sx, sy) with its translation
// mapped, and every other effect scaled by sqrt(|sx * sy|).
EffectGroup scale_effect_group(const EffectGroup& group, float sx, float sy, float tx, float ty);
// A drawing transform carried through that mapping: diag(sx, sy) * M (the first row of M times sx,
// the second times sy), its translation mapped as a point. Path, clip and lighting transforms share it.
void scale_transform(Affine2d& m, float sx, float sy, float tx, float ty);

// The largest blur radius any group draws.
inline constexpr float kMaxGroupBlur = 64.0f;
// What both painters draw of a group: its blurs alone, in list order, each radius made finite and
// held to 0..64; x and y 0 when not finite, w and h 0 unless finite and positive.
EffectGroup blur_only_effect_group(const EffectGroup& group);

// How many effect groups may be open at once. Each open group holds a target-sized buffer on
// either painter, so a deeper nesting is drawn flattened: its pushes and pops are passed over and
// its content drawn into the group around it, and its reach is left out of the margins.
inline constexpr std::size_t kMaxEffectDepth = 32;
// Tells, once per process, that a list nested its effect groups past kMaxEffectDepth.
void warn_effect_depth_capped();

// The pixels the three box passes of a blur of `sigma` spread colour: the sum of (width - 1) / 2 over
// the box widths; 0 unless sigma is finite and positive.
std::uint32_t blur_reach(float sigma);

// How far an effect paints outside its box on each side; never negative.
struct EffectOutset {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  bool operator==(const EffectOutset&) const = default;
};
EffectOutset effect_outset(const Effect& effect);

// The animatable numbers of effects, by the index the motion system stores.
enum class EffectParam : std::uint8_t {
  ShadowDx = 0,
  ShadowDy = 1,
  Blur = 2,
  GlowSpread = 3,
  ColorAlpha = 4,
  Brightness = 5,
  Contrast = 6,
  Saturation = 7,
  HueDeg = 8,
  TintAmount = 9,
  Grayscale = 10,
  Sepia = 11,
  Invert = 12,
  Opacity = 13,
  NoiseThreshold = 14,
  NoiseSoftness = 15,
  GradientMaskOffset = 16,
  Intensity = 17,
};
inline constexpr std::size_t kEffectParamCount = 18;

// The number `param` names inside `effect`, or nullptr when the effect has no such parameter (the
// motion system then leaves that effect alone). The pointer lives as long as the effect is unchanged.
float* effect_param(Effect& effect, EffectParam param);
const float* effect_param(const Effect& effect, EffectParam param);

}  // namespace vesk_ui
