/*
 * Works on effect values and effect groups without drawing anything: it scales and compares them,
 * reduces a group to its blurs, measures how far an effect or blur spreads, and finds the address
 * of a single number inside an effect. Group functions copy their input and change the copy, while
 * the parameter lookup hands out a pointer into the caller's own effect. Most of the per-kind
 * behaviour sits in visits over the effect variant, so a new kind of effect has to be considered
 * in each of them. The only state kept between calls is the flag that limits the nesting warning
 * to one line.
 */
#include "framework/ui/paint/effect_ops.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "framework/base/diagnostics.h"
#include "framework/base/overloaded.h"
#include "framework/ui/paint/blur.h"

namespace vesk_ui {

bool effects_equal(std::span<const Effect> a, std::span<const Effect> b) {
  return std::ranges::equal(a, b);
}

EffectGroup scale_effect_group(const EffectGroup& group, float factor) {
  EffectGroup scaled = group;
  for (Effect& effect : scaled.effects) scale_effect(effect, factor);
  scaled.x *= factor;
  scaled.y *= factor;
  scaled.w *= factor;
  scaled.h *= factor;
  return scaled;
}

// Lengths inside an effect have no direction, so they take the geometric mean of the two factors:
// sx = 2 and sy = 8 scale a blur by 4. A lighting transform has a position and axes in the same
// space as the rectangle, so it goes through the full mapping instead, and the other numbers of
// that effect stay as they are.
EffectGroup scale_effect_group(const EffectGroup& group, float sx, float sy, float tx, float ty) {
  EffectGroup scaled = group;
  scaled.x = group.x * sx + tx;
  scaled.y = group.y * sy + ty;
  scaled.w = group.w * sx;
  scaled.h = group.h * sy;
  // The absolute value keeps the root real when one factor is negative, as in a mirrored drawing.
  const float mean = std::sqrt(std::fabs(sx * sy));
  for (Effect& effect : scaled.effects) {
    if (auto* lighting = std::get_if<Effect::Lighting2d>(&effect.value)) {
      scale_transform(lighting->value.transform, sx, sy, tx, ty);
    } else {
      scale_effect(effect, mean);
    }
  }
  return scaled;
}

void scale_transform(Affine2d& m, float sx, float sy, float tx, float ty) {
  m.x_axis.x *= sx;
  m.y_axis.x *= sx;
  m.x_axis.y *= sy;
  m.y_axis.y *= sy;
  // The scale comes before the offset: a translation of 10 with sx = 2 and tx = 3 becomes 23. The
  // axes are directions and take no offset.
  m.translation.x = m.translation.x * sx + tx;
  m.translation.y = m.translation.y * sy + ty;
}

EffectGroup blur_only_effect_group(const EffectGroup& group) {
  EffectGroup reduced;
  for (const Effect& effect : group.effects) {
    const auto* blur = std::get_if<Effect::Blur>(&effect.value);
    if (blur == nullptr) continue;
    // The finite test has to come before the clamp, because std::max(NaN, 0.0f) returns the NaN.
    // It also means that an infinite radius becomes 0, whereas a finite 100 is held to 64.
    const float radius = std::isfinite(blur->radius) ? blur->radius : 0.0f;
    reduced.effects.push_back(Effect{Effect::Blur{std::min(std::max(radius, 0.0f), kMaxGroupBlur)}});
  }
  reduced.x = std::isfinite(group.x) ? group.x : 0.0f;
  reduced.y = std::isfinite(group.y) ? group.y : 0.0f;
  // A NaN, infinite or negative size collapses to 0.
  reduced.w = std::isfinite(group.w) && group.w > 0.0f ? group.w : 0.0f;
  reduced.h = std::isfinite(group.h) && group.h > 0.0f ? group.h : 0.0f;
  return reduced;
}

void warn_effect_depth_capped() {
  // Once: a list that nests this deep does so every frame, and a line per frame would flood the log.
  static std::atomic<bool> warned{false};
  // The exchange reads and sets the flag in one step, so when several threads arrive together only
  // one of them prints.
  if (warned.exchange(true)) return;
  vesk::diagnostic(fmt::format("vesk: effect groups nested deeper than {} levels are drawn without their effects",
                               kMaxEffectDepth));
}

std::uint32_t blur_reach(float sigma) {
  if (!std::isfinite(sigma) || sigma <= 0.0f) return 0;
  std::uint32_t reach = 0;
  // The passes run one after another, so their radii add up: sigma 2 has widths 3, 3, 5 and
  // reaches 1 + 1 + 2 = 4 pixels.
  for (const std::uint32_t width : gaussian_box_sizes(sigma).widths) reach += (width - 1) / 2;
  return reach;
}

// A kind without its own arm, an inner shadow for example, reports no outset through the generic
// arm. A new kind that paints outside its box therefore needs an arm here, and the compiler will
// not ask for one.
EffectOutset effect_outset(const Effect& effect) {
  // Three standard deviations of a Gaussian whose sigma is half the blur.
  const auto three_sigma = [](float blur) { return std::max(blur, 0.0f) * 0.5f * 3.0f; };
  const auto even = [](float side) { return EffectOutset{side, side, side, side}; };
  return std::visit(vesk::Overloaded{
                        [&](const Effect::DropShadow& e) {
                          const float c = three_sigma(e.value.blur);
                          // The offset shifts the spread from one side to the other: blur 8 gives
                          // c = 12, and dx = 5 then leaves 7 on the left and 17 on the right. A
                          // side that the shadow has moved away from stops at 0.
                          return EffectOutset{std::max(c - e.value.dx, 0.0f), std::max(c - e.value.dy, 0.0f),
                                              std::max(e.value.dx + c, 0.0f), std::max(e.value.dy + c, 0.0f)};
                        },
                        [&](const Effect::OuterGlow& e) {
                          return even(three_sigma(e.value.blur) + std::max(e.value.spread, 0.0f));
                        },
                        [&](const Effect::Blur& e) { return even(std::max(e.radius, 0.0f) * 3.0f); },
                        [](const auto&) { return EffectOutset{}; },
                    },
                    effect.value);
}

// The same param can name different fields: Blur is the blur of a shadow or glow but the radius of
// a blur effect, and Opacity serves both opacity groups and decorations. There is no generic arm,
// so a new kind of effect fails to compile until it is given one.
float* effect_param(Effect& effect, EffectParam param) {
  using P = EffectParam;
  const auto shadow = [param](Shadow& s) -> float* {
    switch (param) {
      case P::ShadowDx: return &s.dx;
      case P::ShadowDy: return &s.dy;
      case P::Blur: return &s.blur;
      case P::ColorAlpha: return &s.color.a;
      default: return nullptr;
    }
  };
  return std::visit(vesk::Overloaded{
                        [&](Effect::DropShadow& e) { return shadow(e.value); },
                        [&](Effect::InnerShadow& e) { return shadow(e.value); },
                        [&](Effect::OuterGlow& e) -> float* {
                          switch (param) {
                            case P::Blur: return &e.value.blur;
                            case P::GlowSpread: return &e.value.spread;
                            case P::ColorAlpha: return &e.value.color.a;
                            default: return nullptr;
                          }
                        },
                        [&](Effect::Blur& e) { return param == P::Blur ? &e.radius : nullptr; },
                        [&](Effect::ColorMatrix& e) -> float* {
                          ColorAdjust& c = e.value;
                          switch (param) {
                            case P::Brightness: return &c.brightness;
                            case P::Contrast: return &c.contrast;
                            case P::Saturation: return &c.saturation;
                            case P::HueDeg: return &c.hue_deg;
                            case P::TintAmount: return &c.tint_amount;
                            case P::Grayscale: return &c.grayscale;
                            case P::Sepia: return &c.sepia;
                            case P::Invert: return &c.invert;
                            default: return nullptr;
                          }
                        },
                        [&](Effect::Lighting2d&) -> float* { return nullptr; },
                        [&](Effect::OpacityGroup& e) { return param == P::Opacity ? &e.opacity : nullptr; },
                        [&](Effect::Mask& e) -> float* {
                          // The param has to fit the kind of mask held at the moment: asking a
                          // noise mask for GradientMaskOffset gives nullptr.
                          if (auto* noise = std::get_if<EffectMask::Noise>(&e.value.value)) {
                            if (param == P::NoiseThreshold) return &noise->value.threshold;
                            if (param == P::NoiseSoftness) return &noise->value.softness;
                          } else if (auto* gradient = std::get_if<EffectMask::Gradient>(&e.value.value)) {
                            if (param == P::GradientMaskOffset) return &gradient->value.offset;
                          }
                          return nullptr;
                        },
                        [&](Effect::Decoration& e) { return param == P::Opacity ? &e.value.opacity : nullptr; },
                        [&](Effect::Emissive& e) { return param == P::Intensity ? &e.intensity : nullptr; },
                    },
                    effect.value);
}

// The cast selects the overload above; without it the call would resolve to this function again
// and never end.
const float* effect_param(const Effect& effect, EffectParam param) {
  // The lookup never writes; one table serves both forms.
  return effect_param(const_cast<Effect&>(effect), param);
}

}  // namespace vesk_ui
