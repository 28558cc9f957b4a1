#pragma once
// One particle effect while it is simulated: its settings, its particles and its clock. Nothing
// random is stored: spawn keys come from cycle and spawn numbers, so an emitter started again from
// the same time gives the same particles.
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/fx/emitter_settings.h"
#include "framework/fx/particle.h"
#include "framework/math/vector.h"

namespace vesk_fx {

// A particle as it died.
struct DeathEvent {
  vesk_math::Vec3 position;
  vesk_math::Vec3 velocity;
  // Written as zero; kept for the readers of the record, nothing here gives them a meaning.
  float unused_value = 0.0f;
  std::uint8_t unused_flag = 0;
  friend bool operator==(const DeathEvent&, const DeathEvent&) = default;
};

struct Emitter {
  EmitterSettings settings;
  std::vector<Particle> particles;       // in the order they were added
  std::vector<DeathEvent> death_events;  // only grows; its owner empties it
  std::uint32_t max_particles = 0;
  float time = 0.0f;           // seconds
  std::uint32_t next_key = 0;  // the next spawn key of a death-burst particle
};

// A fresh emitter: its own copy of the settings, no particles, the clock at 0.
Emitter make_emitter(const EmitterSettings& settings, std::uint32_t max_particles);

// Ages one particle by dt and, when it lives on, moves it (semi-implicit Euler, drag after
// gravity) and sets its size and color for its place in its life. Returns whether it lives.
bool step_particle(Particle& particle, float dt, vesk_math::Vec3 gravity, float drag_factor,
                   const std::optional<Color>& end_color, float end_size_scale);

// max(1 − dt × drag, 0) when drag is positive, else 1.
float drag_factor_for(float dt, float drag);

// One time step: age and move the particles and drop the dead ones (keeping the order of the
// rest), record their deaths, spawn their death bursts, then spawn what the rate and the bursts
// call for within the step. The spawns one update generates are bounded (see SpawnEventList):
// those that could find no free slot only move next_key past their keys.
void update_emitter(Emitter& emitter, float dt);

}  // namespace vesk_fx
