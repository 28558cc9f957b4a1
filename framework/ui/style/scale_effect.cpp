/*
 * Scales the numbers of one effect in place by `factor`, choosing which to multiply by the kind
 * the variant holds. The visit names each kind, even the three it leaves unchanged, so a kind
 * added to the variant without a case here stops the build instead of going unscaled.
 */
#include "framework/base/overloaded.h"
#include "framework/ui/style/effect.h"

namespace vesk_ui {

void scale_effect(Effect& effect, float factor) {
  const auto scale_shadow = [factor](Shadow& shadow) {
    shadow.dx *= factor;
    shadow.dy *= factor;
    shadow.blur *= factor;
  };
  std::visit(vesk::Overloaded{
                 [&](Effect::DropShadow& e) { scale_shadow(e.value); },
                 [&](Effect::InnerShadow& e) { scale_shadow(e.value); },
                 [&](Effect::OuterGlow& e) {
                   e.value.blur *= factor;
                   e.value.spread *= factor;
                 },
                 [&](Effect::Blur& e) { e.radius *= factor; },
                 [&](Effect::Lighting2d& e) {
                   auto& t = e.value.transform;
                   // All six numbers are scaled, not the translation alone: at factor 2 an axis of
                   // (1, 0) becomes (2, 0).
                   for (auto* v : {&t.x_axis, &t.y_axis, &t.translation}) {
                     v->x *= factor;
                     v->y *= factor;
                   }
                 },
                 [&](Effect::Mask& e) {
                   // A mask that holds another alternative is left as it is.
                   if (auto* noise = std::get_if<EffectMask::Noise>(&e.value.value)) noise->value.scale *= factor;
                 },
                 [&](Effect::Decoration& e) {
                   // The insets scale whatever the paint is.
                   for (float& inset : e.value.inset) inset *= factor;
                   if (auto* radial = std::get_if<DecorationPaint::Radial>(&e.value.paint.value)) {
                     radial->radius *= factor;
                   }
                 },
                 [](Effect::ColorMatrix&) {},
                 [](Effect::OpacityGroup&) {},
                 [](Effect::Emissive&) {},
             },
             effect.value);
}

}  // namespace vesk_ui
