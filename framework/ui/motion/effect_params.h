#pragma once
// Keyframe tracks with target codes 0 to 17 drive numeric parameters of an element's effects
// (property 41): the code names the parameter, the effect index the effect it belongs to.
#include <cstdint>
#include <vector>

#include "framework/ui/style/effect.h"
#include "framework/ui/style/style.h"

namespace vesk_ui {

struct EffectParam {
  std::uint8_t code = 0;
  std::uint8_t effect_index = 0;
  float value = 0.0f;
  bool operator==(const EffectParam&) const = default;
};

// The last code that addresses an effect parameter; 18 to 23 are the visual values.
inline constexpr std::uint8_t kLastEffectParamCode = 17;

// The parameter `code` names in `effect`, or null when the code does not apply to its kind.
float* effect_param_slot(Effect& effect, std::uint8_t code);
const float* effect_param_slot(const Effect& effect, std::uint8_t code);

// Appends `param`, first dropping an earlier entry for the same code and effect index: the later
// track wins.
void record_effect_param(std::vector<EffectParam>& params, const EffectParam& param);
// Whether writing `params` into `effects` would change a parameter.
bool effect_params_differ(const EffectList& effects, const std::vector<EffectParam>& params);
// Writes the parameters that change into the style's effect list; indexes beyond the list and
// codes of another effect kind are ignored, and nothing is written when nothing changes.
void write_effect_params(Style& style, const std::vector<EffectParam>& params);

}  // namespace vesk_ui
