#pragma once
// The initial state of one new particle from its spawn key and the fraction of the emitter cycle
// it is born at. Pure: equal settings, key and fraction give the same particle bit for bit.
#include <cstdint>

#include "framework/fx/emitter_settings.h"
#include "framework/fx/particle.h"

namespace vesk_fx {

// The shortest lifetime a particle is given: zero, negative and NaN settings become this.
inline constexpr float kMinLifetime = 1e-4f;

Particle spawn_particle(const EmitterSettings& settings, std::uint32_t key, float fraction);

}  // namespace vesk_fx
