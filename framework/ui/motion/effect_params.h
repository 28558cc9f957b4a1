#pragma once
// Keyframe tracks with target codes 0 to 17 drive numeric parameters of an element's effects
// (property 41): the code is the EffectParam the paint effects name, the effect index picks the
// effect in the element's list.
#include <cstdint>
#include <vector>

#include "framework/ui/paint/effect_ops.h"
#include "framework/ui/style/effect.h"
#include "framework/ui/style/style.h"

namespace vesk_ui {

struct AnimatedEffectParam {
  EffectParam param = EffectParam::ShadowDx;
  std::uint8_t effect_index = 0;
  float value = 0.0f;
  bool operator==(const AnimatedEffectParam&) const = default;
};
using AnimatedEffectParams = std::vector<AnimatedEffectParam>;

// Appends `param`, first dropping an earlier entry for the same parameter and effect index: the
// later track wins.
void record_effect_param(AnimatedEffectParams& params, const AnimatedEffectParam& param);
// Whether writing `params` into `effects` would change a parameter.
bool effect_params_differ(const EffectList& effects, const AnimatedEffectParams& params);
// Writes the parameters that change into the style's effect list; indexes beyond the list and
// parameters of another effect kind are ignored, and nothing is written when nothing changes.
void write_effect_params(Style& style, const AnimatedEffectParams& params);

}  // namespace vesk_ui
