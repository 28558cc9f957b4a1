#pragma once
// A particle effect as a scene holds it, and its replay: since no particle stores random state, the
// particles at any time are rebuilt from a fresh emitter stepped over a short window before it.
//
// An effect's further entries and its nested definition of the same kind are the bursts and the
// child settings of its emitter settings, and are copied and released with them. Its seed is kept
// for its readers, but no value of the simulation reads it: equal settings give equal particles
// whatever the seed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/fx/emitter_settings.h"
#include "framework/fx/particle.h"
#include "framework/fx/particle_module.h"
#include "framework/fx/values.h"

namespace vesk_fx {

struct ParticleEffectDefinition {
  // Two texts carried with the effect; nothing here reads them.
  std::string first_text;
  std::string second_text;
  EmitterSettings emitter;
  std::vector<ParticleModule> modules;
  std::optional<ValueCurve> size_over_life;  // a factor of the start size over each particle's life
  std::uint32_t max_particles = 1000;
  std::optional<float> soft_distance;  // passed on to the draw
  std::uint8_t blend = 0;              // passed on to the draw
  std::uint32_t seed = 0;
  friend bool operator==(const ParticleEffectDefinition&, const ParticleEffectDefinition&) = default;
};

// Fixed replay steps: 1/60 s.
inline constexpr float kReplayStep = 0.016666668f;

// The longest lifetime the replay window covers. Without a bound, a lifetime of 1e9 s (or a curve
// key of +inf) would replay every step since the effect began, every frame; with it an effect whose
// particles live longer starts its replay without its oldest ones.
inline constexpr float kMaxReplayLifetime = 10.0f;

// The most whole steps one replay takes: the window of the longest covered lifetime, with room for
// the float rounding of the step numbers.
inline constexpr std::uint64_t kMaxReplaySteps =
    static_cast<std::uint64_t>((2.0f * kMaxReplayLifetime + kReplayStep) / kReplayStep) + 2;

// The largest lifetime a setting can give: the constant, the largest key (NaN keys skipped; the lowest
// finite f32 for an empty curve), the larger bound, or the larger of two curves' largest keys.
float lifetime_upper_bound(const ScalarSpec& lifetime);

// The whole steps s0 + 1 .. s1 of the replay at effect time T (negative and NaN read as 0): the clock
// starts at s0 × step, and a last partial step, never longer than one step, reaches T. Far from 0,
// where f32 can no longer tell the step numbers apart, the window keeps to kMaxReplaySteps and the
// partial step to one step, so no time makes one replay longer than the bound.
struct ReplayWindow {
  std::uint64_t first_step = 0;  // s0
  std::uint64_t last_step = 0;   // s1
  float start_time = 0.0f;
  float effect_time = 0.0f;
};
ReplayWindow replay_window(float lifetime_bound, float effect_time);

// Time between the clock after step `step` and the one before it: s × h − time.
float replay_step_length(std::uint64_t step, float clock);

// The particles of the effect at `time`, killed ones included until the step that removes them.
std::vector<Particle> replay_effect(const ParticleEffectDefinition& definition, float time);

}  // namespace vesk_fx
