/*
 * Edits an animator's layers between frames; the evaluation later advances the states and fades
 * set up here. Each call that names a layer goes through layer_at, which creates the layer if
 * needed.
 */
#include "framework/scene/animator/animator.h"

#include <cmath>
#include <utility>

namespace vesk_scene::animator {

vesk_anim::AnimatorLayer& Animator::layer_at(std::size_t layer) {
  // Growing the vector moves the layers, so a reference returned earlier is invalid after this.
  if (layer >= layers.size()) layers.resize(layer + 1);
  return layers[layer];
}

void Animator::play(std::size_t layer, vesk_anim::AnimMotion motion, bool looping) {
  vesk_anim::AnimatorLayer& target = layer_at(layer);
  target.states.clear();
  target.states.push_back(vesk_anim::AnimatorState{.motion = std::move(motion), .weight = 1.0f, .fade_start_weight = 1.0f});
  target.looping = looping;
  target.fade_elapsed = 0.0f;
  target.fade_duration = 0.0f;
  target.fade_easing = vesk_anim::kNoCrossFade;
}

void Animator::cross_fade(std::size_t layer, vesk_anim::AnimMotion motion, float duration, Easing easing) {
  vesk_anim::AnimatorLayer& target = layer_at(layer);
  for (vesk_anim::AnimatorState& state : target.states) state.fade_start_weight = state.weight;
  // The layer's flag describes its last state. Once the new state is pushed that is no longer this
  // one, so the flag is copied first; older states got theirs in earlier fades.
  if (!target.states.empty()) target.states.back().looping = target.looping;
  target.states.push_back(vesk_anim::AnimatorState{.motion = std::move(motion)});
  target.fade_elapsed = 0.0f;
  // A negative or NaN length would hold the fade's progress at 0 for ever.
  target.fade_duration = duration > 0.0f ? duration : 0.0f;
  target.fade_easing = static_cast<std::uint8_t>(easing);
}

void Animator::set_params(std::size_t layer, vesk_anim::BlendParams params) { layer_at(layer).params = params; }

std::vector<AnimatorEvent> Animator::take_events() { return std::exchange(events, {}); }

}  // namespace vesk_scene::animator
