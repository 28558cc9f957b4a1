/*
 * Advances each layer by one frame: first the cross-fade weights, then the time of each remaining
 * state, queuing events as states end or pass markers. The fade goes first, so states dropped by a
 * completed fade are not stepped and raise nothing in that frame. Events gather on the animator in
 * layer and state order until they are taken.
 */
#include "framework/scene/animator/animator_evaluation.h"

#include <algorithm>
#include <cmath>

#include "framework/anim/blend_space.h"

namespace vesk_scene::animator {

namespace {

void advance_cross_fade(vesk_anim::AnimatorLayer& layer, float dt) {
  if (layer.fade_easing == vesk_anim::kNoCrossFade || layer.states.empty()) return;
  layer.fade_elapsed += dt;
  // A fade without length goes straight to 1, which avoids dividing by zero.
  float t = layer.fade_duration > 0.0f ? std::min(layer.fade_elapsed / layer.fade_duration, 1.0f) : 1.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const float e = ease(layer.fade_easing, t);
  for (std::size_t k = 0; k + 1 < layer.states.size(); ++k) {
    // Scales from the weight at the fade's start, not the current one, so the result does not
    // compound over frames: from 0.5 at e = 0.25 it gives 0.375.
    layer.states[k].weight = layer.states[k].fade_start_weight * (1.0f - e);
  }
  layer.states.back().weight = e;
  if (t >= 1.0f) {
    layer.states.erase(layer.states.begin(), layer.states.end() - 1);
    layer.states.back().weight = 1.0f;
    layer.fade_easing = vesk_anim::kNoCrossFade;
  }
}

// The entry with the greatest weight; a later one wins a tie.
const vesk_anim::BlendWeight& dominant_entry(const vesk_anim::BlendWeights& weights) {
  // The list must not be empty; step_state checks that before queuing markers.
  const vesk_anim::BlendWeight* best = &weights[0];
  for (const vesk_anim::BlendWeight& entry : weights) {
    if (entry.weight >= best->weight) best = &entry;
  }
  return *best;
}

struct StateStep {
  float old_time = 0.0f;
  float new_time = 0.0f;
  float duration = 0.0f;  // the state's weighted duration
  bool looping = false;
};

// Markers are judged in the dominant clip's own time, so that a marker placed on a clip fires at
// its place whatever the blend stretches the state to.
void queue_markers(Animator& animator, const vesk_anim::AnimatorSource& source, const vesk_anim::BlendWeights& weights,
                   const StateStep& step, std::uint64_t layer) {
  const std::uint64_t clip = dominant_entry(weights).clip;
  const float c = vesk_anim::clip_duration(source, clip);
  const float prev = step.old_time / step.duration * c;
  const float cur = step.new_time / step.duration * c;
  const bool in_order = prev <= cur || !step.looping;
  for (const AnimationMarker& marker : animator.markers) {
    if (vesk_anim::resolve_clip_ref(source, marker.clip) != clip) continue;
    // The start is excluded and the end included, so a marker exactly on a frame boundary fires
    // once. After a wrap from 0.8 to 0.2, markers at 0.9 and 0.1 both fire.
    const bool fires = in_order ? (prev < marker.time && marker.time <= cur) : (marker.time > prev || marker.time <= cur);
    if (fires) {
      animator.events.emplace_back(animator_event::Marker{
          .name = marker.name, .time = marker.time, .value = marker.value, .layer = layer, .clip = clip});
    }
  }
}

void step_state(Animator& animator, const vesk_anim::AnimatorSource& source, vesk_anim::AnimatorState& state,
                const vesk_anim::AnimatorLayer& layer, bool looping, float s, std::uint64_t layer_index) {
  const vesk_anim::BlendWeights weights = vesk_anim::sample_blend_space(state.motion, source, layer.params);
  const float d = vesk_anim::weighted_duration(weights, source);
  // Written as a negation so that NaN is refused too; a state without length keeps its time and
  // never reaches the divisions by duration.
  if (!(d > 0.0f)) return;
  const float old_time = state.time;
  float new_time = old_time + s;
  if (looping) {
    new_time = std::fmod(new_time, d);
    // fmod keeps the sign of its first argument: with d = 1, a time of -0.3 becomes 0.7.
    if (new_time < 0.0f) new_time += d;
  } else {
    if (new_time >= d) {
      if (!state.finished) {
        state.finished = true;
        animator.events.emplace_back(animator_event::Finished{.layer = layer_index});
      }
      new_time = d;
    }
    if (new_time < 0.0f) new_time = 0.0f;
  }
  state.time = new_time;
  // Markers fire only in forward playback; a paused or reversed step queues none.
  if (s > 0.0f && !weights.empty()) {
    queue_markers(animator, source, weights,
                  StateStep{.old_time = old_time, .new_time = new_time, .duration = d, .looping = looping}, layer_index);
  }
}

}  // namespace

float ease(std::uint8_t easing, float t) {
  switch (static_cast<Easing>(easing)) {
    case Easing::Smoothstep:
      return t * t * (3.0f - 2.0f * t);
    case Easing::EaseIn:
      return t * t;
    case Easing::EaseOut:
      return t * (2.0f - t);
    case Easing::Linear:
      break;
  }
  return t;
}

void evaluate_animator(Animator& animator, const vesk_anim::AnimatorSource& source, float dt) {
  const float step = animator.speed * dt;
  for (std::size_t l = 0; l < animator.layers.size(); ++l) {
    vesk_anim::AnimatorLayer& layer = animator.layers[l];
    advance_cross_fade(layer, dt);
    const float s = layer.speed * step;
    for (std::size_t k = 0; k < layer.states.size(); ++k) {
      const bool last = k + 1 == layer.states.size();
      // The last state follows the layer's flag, while outgoing ones use the copy made when their
      // fade began.
      step_state(animator, source, layer.states[k], layer, last ? layer.looping : layer.states[k].looping, s, l);
    }
  }
}

}  // namespace vesk_scene::animator
