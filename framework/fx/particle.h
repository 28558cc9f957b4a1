#pragma once
// One particle, by value: 23 f32 in a fixed order that the draw extraction copies by position.
#include <cstddef>
#include <type_traits>

#include "framework/fx/values.h"
#include "framework/math/vector.h"

namespace vesk_fx {

// Four values that modules write; zero at birth. The draw reads x as the sprite frame index.
struct ParticleCustom {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;
  friend bool operator==(const ParticleCustom&, const ParticleCustom&) = default;
};

struct Particle {
  Color color;
  Color start_color;
  ParticleCustom custom;
  vesk_math::Vec3 position;
  vesk_math::Vec3 velocity;  // units per second
  float life = 0.0f;         // seconds left; dead at 0 or less
  float lifetime = 0.0f;     // seconds at birth, at least 1e-4
  float size = 0.0f;
  float start_size = 0.0f;
  float rotation = 0.0f;  // in-plane, passed to the billboard
  friend bool operator==(const Particle&, const Particle&) = default;
};

static_assert(std::is_standard_layout_v<Particle> && std::is_trivially_copyable_v<Particle>);
static_assert(sizeof(Particle) == 23 * sizeof(float));
static_assert(offsetof(Particle, color) == 0 * sizeof(float));
static_assert(offsetof(Particle, start_color) == 4 * sizeof(float));
static_assert(offsetof(Particle, custom) == 8 * sizeof(float));
static_assert(offsetof(Particle, position) == 12 * sizeof(float));
static_assert(offsetof(Particle, velocity) == 15 * sizeof(float));
static_assert(offsetof(Particle, life) == 18 * sizeof(float));
static_assert(offsetof(Particle, lifetime) == 19 * sizeof(float));
static_assert(offsetof(Particle, size) == 20 * sizeof(float));
static_assert(offsetof(Particle, start_size) == 21 * sizeof(float));
static_assert(offsetof(Particle, rotation) == 22 * sizeof(float));

// How far through its life: clamp(1 − life / lifetime, 0, 1), and 0 when lifetime ≤ 1e-6.
float life_fraction(const Particle& particle);

}  // namespace vesk_fx
