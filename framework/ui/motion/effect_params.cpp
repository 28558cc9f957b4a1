#include "framework/ui/motion/effect_params.h"

#include <algorithm>
#include <type_traits>

namespace vesk_ui {

namespace {

// One lookup for both constnesses: `E` is Effect or const Effect.
template <class E>
auto slot_of(E& effect, std::uint8_t code) -> std::conditional_t<std::is_const_v<E>, const float*, float*> {
  auto& value = effect.value;
  using Fx = Effect;
  auto* drop = std::get_if<Fx::DropShadow>(&value);
  auto* inner = std::get_if<Fx::InnerShadow>(&value);
  auto* shadow = drop != nullptr ? &drop->value : inner != nullptr ? &inner->value : nullptr;
  auto* glow_box = std::get_if<Fx::OuterGlow>(&value);
  auto* glow = glow_box != nullptr ? &glow_box->value : nullptr;
  switch (code) {
    case 0: return shadow != nullptr ? &shadow->dx : nullptr;
    case 1: return shadow != nullptr ? &shadow->dy : nullptr;
    case 2:
      if (shadow != nullptr) return &shadow->blur;
      if (glow != nullptr) return &glow->blur;
      if (auto* blur = std::get_if<Fx::Blur>(&value)) return &blur->radius;
      return nullptr;
    case 3: return glow != nullptr ? &glow->spread : nullptr;
    case 4:
      if (shadow != nullptr) return &shadow->color.a;
      if (glow != nullptr) return &glow->color.a;
      return nullptr;
    case 13:
      if (auto* group = std::get_if<Fx::OpacityGroup>(&value)) return &group->opacity;
      if (auto* decoration = std::get_if<Fx::Decoration>(&value)) return &decoration->value.opacity;
      return nullptr;
    case 14:
    case 15:
      if (auto* mask = std::get_if<Fx::Mask>(&value)) {
        if (auto* noise = std::get_if<EffectMask::Noise>(&mask->value.value)) {
          return code == 14 ? &noise->value.threshold : &noise->value.softness;
        }
      }
      return nullptr;
    case 16:
      if (auto* mask = std::get_if<Fx::Mask>(&value)) {
        if (auto* gradient = std::get_if<EffectMask::Gradient>(&mask->value.value)) return &gradient->value.offset;
      }
      return nullptr;
    case 17:
      if (auto* emissive = std::get_if<Fx::Emissive>(&value)) return &emissive->intensity;
      return nullptr;
    default: break;
  }
  if (code >= 5 && code <= 12) {
    auto* matrix_box = std::get_if<Fx::ColorMatrix>(&value);
    if (matrix_box == nullptr) return nullptr;
    auto& m = matrix_box->value;
    switch (code) {
      case 5: return &m.brightness;
      case 6: return &m.contrast;
      case 7: return &m.saturation;
      case 8: return &m.hue_deg;
      case 9: return &m.tint_amount;
      case 10: return &m.grayscale;
      case 11: return &m.sepia;
      default: return &m.invert;
    }
  }
  return nullptr;
}

template <class List>
auto param_slot(List& effects, const EffectParam& param) {
  return param.effect_index < effects.size() ? slot_of(effects[param.effect_index], param.code) : nullptr;
}

}  // namespace

float* effect_param_slot(Effect& effect, std::uint8_t code) { return slot_of(effect, code); }
const float* effect_param_slot(const Effect& effect, std::uint8_t code) { return slot_of(effect, code); }

void record_effect_param(std::vector<EffectParam>& params, const EffectParam& param) {
  std::erase_if(params, [&](const EffectParam& earlier) {
    return earlier.code == param.code && earlier.effect_index == param.effect_index;
  });
  params.push_back(param);
}

bool effect_params_differ(const EffectList& effects, const std::vector<EffectParam>& params) {
  return std::any_of(params.begin(), params.end(), [&](const EffectParam& param) {
    const float* slot = param_slot(effects, param);
    return slot != nullptr && *slot != param.value;
  });
}

void write_effect_params(Style& style, const std::vector<EffectParam>& params) {
  if (!effect_params_differ(style.effects(), params)) return;
  EffectList effects = style.effects();
  for (const EffectParam& param : params) {
    if (float* slot = param_slot(effects, param)) *slot = param.value;
  }
  style.set_effects(std::move(effects));
}

}  // namespace vesk_ui
