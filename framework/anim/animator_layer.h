#pragma once
// The layers and states an animator plays, as the pose sampler reads them. The animator component
// that owns them (with its markers, events and scene binding) lives above this library and holds
// these records as they are.
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/anim/blend_space.h"

namespace vesk_anim {

// fade_easing values: 0 Linear, 1 Smoothstep, 2 EaseIn, 3 EaseOut; kNoCrossFade while none runs.
inline constexpr std::uint8_t kNoCrossFade = 255;

struct AnimatorState {
  AnimMotion motion{};
  float time = 0.0f;    // seconds, within [0, weighted duration]
  float weight = 0.0f;  // current weight in the layer
  float fade_start_weight = 0.0f;
  bool looping = false;  // read while the state is not the layer's current one
  bool finished = false;
  friend bool operator==(const AnimatorState&, const AnimatorState&) = default;
};

struct AnimatorLayer {
  std::vector<AnimatorState> states{};  // the last is current; earlier ones are fading out
  std::optional<std::vector<float>> joint_mask{};  // per-index factor; missing entries count 0
  BlendParams params{};
  float fade_elapsed = 0.0f;
  float fade_duration = 0.0f;
  std::uint8_t fade_easing = kNoCrossFade;
  float weight = 1.0f;
  float speed = 1.0f;
  bool looping = false;  // of the current state
  friend bool operator==(const AnimatorLayer&, const AnimatorLayer&) = default;
};

}  // namespace vesk_anim
