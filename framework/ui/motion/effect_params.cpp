/*
 * Keeps a list of animated effect parameters, one entry per parameter and effect index, and
 * applies it to a style's effects; the write shares its lookup and comparison with the query for
 * differences.
 */
#include "framework/ui/motion/effect_params.h"

#include <algorithm>

namespace vesk_ui {

namespace {

// A template so that const and mutable lists share one bounds check; null means there is nothing
// to read or write.
template <class List>
auto param_slot(List& effects, const AnimatedEffectParam& param) {
  return param.effect_index < effects.size() ? effect_param(effects[param.effect_index], param.param) : nullptr;
}

}  // namespace

void record_effect_param(AnimatedEffectParams& params, const AnimatedEffectParam& param) {
  std::erase_if(params, [&](const AnimatedEffectParam& earlier) {
    return earlier.param == param.param && earlier.effect_index == param.effect_index;
  });
  params.push_back(param);
}

bool effect_params_differ(const EffectList& effects, const AnimatedEffectParams& params) {
  return std::any_of(params.begin(), params.end(), [&](const AnimatedEffectParam& param) {
    const float* slot = param_slot(effects, param);
    return slot != nullptr && *slot != param.value;
  });
}

void write_effect_params(Style& style, const AnimatedEffectParams& params) {
  if (!effect_params_differ(style.effects(), params)) return;
  // The slots are changed in a copy, which then replaces the style's list as a whole.
  EffectList effects = style.effects();
  for (const AnimatedEffectParam& param : params) {
    if (float* slot = param_slot(effects, param)) *slot = param.value;
  }
  style.set_effects(std::move(effects));
}

}  // namespace vesk_ui
