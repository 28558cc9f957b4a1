#include "framework/fx/effect_replay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "framework/base/overloaded.h"
#include "framework/base/saturating.h"
#include "framework/fx/emitter.h"

namespace vesk_fx {
namespace {

float largest_key(const ValueCurve& curve) {
  float largest = std::numeric_limits<float>::lowest();
  for (const CurveKey& key : curve) {
    if (!std::isnan(key.value)) largest = std::max(largest, key.value);
  }
  return largest;
}

float step_time(std::uint64_t step) { return static_cast<float>(step) * kReplayStep; }

}  // namespace

float lifetime_upper_bound(const ScalarSpec& lifetime) {
  return std::visit(vesk::Overloaded{
                        [](const scalar_spec::Constant& c) { return c.value; },
                        [](const scalar_spec::Curve& c) { return largest_key(c.curve); },
                        [](const scalar_spec::RandomBetween& c) { return std::fmax(c.a, c.b); },
                        [](const scalar_spec::RandomBetweenCurves& c) {
                          return std::max(largest_key(c.first), largest_key(c.second));
                        },
                    },
                    lifetime);
}

float replay_step_length(std::uint64_t step, float clock) { return step_time(step) - clock; }

ReplayWindow replay_window(float lifetime_bound, float effect_time) {
  const float T = std::fmax(effect_time, 0.0f);
  const float L = std::fmin(std::fmax(lifetime_bound, 0.0f), kMaxReplayLifetime);
  ReplayWindow window;
  window.effect_time = T;
  window.last_step = vesk::saturating_cast<std::uint64_t>(std::floor(T / kReplayStep));
  window.first_step =
      vesk::saturating_cast<std::uint64_t>(std::floor(std::fmax(T - (2.0f * L + kReplayStep), 0.0f) / kReplayStep));
  // Far from 0 the float step numbers round; the count of steps stays bounded all the same.
  window.first_step = std::max(window.first_step, window.last_step - std::min(window.last_step, kMaxReplaySteps));
  window.start_time = step_time(window.first_step);
  return window;
}

std::vector<Particle> replay_effect(const ParticleEffectDefinition& definition, float time) {
  const ReplayWindow window = replay_window(lifetime_upper_bound(definition.emitter.start_lifetime), time);
  Emitter emitter = make_emitter(definition.emitter, definition.max_particles);
  emitter.time = window.start_time;

  // The size curve runs first, as a module of its own ahead of the effect's list.
  std::optional<ParticleModule> size_module;
  if (definition.size_over_life) size_module = size_color_over_life_module(definition.size_over_life, std::nullopt);
  const auto run_step = [&](float dt) {
    update_emitter(emitter, dt);
    if (size_module) apply_particle_modules(std::span<const ParticleModule>(&*size_module, 1), emitter.particles, dt);
    apply_particle_modules(definition.modules, emitter.particles, dt);
  };

  for (std::uint64_t s = window.first_step + 1; s <= window.last_step && s > window.first_step; ++s) {
    run_step(replay_step_length(s, emitter.time));
  }
  // Where the float clock can no longer tell the step numbers apart, the remainder could be
  // anything up to the effect's age; no partial step is longer than a step.
  const float remainder = window.effect_time - emitter.time;
  if (remainder > 0.0f) run_step(std::fmin(remainder, kReplayStep));
  return std::move(emitter.particles);
}

}  // namespace vesk_fx
