#pragma once
// What one particle effect emits: when (rate, bursts, cycles), where and in which direction
// (shape, orientation, offset), and with which values at birth.
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/fx/cloned_box.h"
#include "framework/fx/values.h"
#include "framework/math/vector.h"

namespace vesk_fx {

// Extra spawns at a fixed time in each cycle.
struct Burst {
  float time = 0.0f;  // seconds from the start of a cycle
  std::uint32_t min_count = 0;
  std::uint32_t max_count = 0;
  friend bool operator==(const Burst&, const Burst&) = default;
};

// Stored tags; a value outside these emits as a Point.
enum class ShapeKind : std::uint8_t {
  Point = 0,
  Circle = 1,
  Cone = 2,
  Box = 3,
  Ring = 4,
  Sphere = 5,
  Hemisphere = 6,
  Arc = 7,
  Line = 8,
};

// Parameters a to d by shape (unused ones ignored):
//   Circle r; Cone half-angle, base radius; Box half sizes x y z, sideways spread; Ring radius,
//   radial half-thickness; Sphere and Hemisphere radius (surface flag: on the surface only);
//   Arc radius, arc angle (flag: on the edge only); Line half length.
struct EmitterShape {
  ShapeKind kind = ShapeKind::Point;
  bool surface = false;
  float a = 0.0f;
  float b = 0.0f;
  float c = 0.0f;
  float d = 0.0f;
  friend bool operator==(const EmitterShape&, const EmitterShape&) = default;
};

struct EmitterSettings {
  std::vector<Burst> bursts;
  ScalarSpec start_speed = scalar_spec::Constant{2.0f};
  ScalarSpec start_lifetime = scalar_spec::Constant{1.0f};  // seconds
  ScalarSpec start_size = scalar_spec::Constant{0.1f};
  ScalarSpec start_rotation = scalar_spec::Constant{0.0f};
  ColorSpec start_color = color_spec::Constant{Color{1.0f, 1.0f, 1.0f, 1.0f}};
  // Rotates shape positions and velocities; normalised before use.
  vesk_math::Quat orientation{0.0f, 0.0f, 0.0f, 1.0f};
  // Settings of the particles born where a particle dies; without them they are derived from
  // these (see update_emitter).
  ClonedBox<EmitterSettings> child;
  std::optional<Color> end_color;  // reached at the end of life
  EmitterShape shape;
  vesk_math::Vec3 offset{0.0f, 0.0f, 0.0f};  // added to every spawn position
  float rate = 20.0f;                        // spawns per second; negative counts as 0
  // Cycle length in seconds; 0 or less gives one endless cycle when there are bursts, else
  // continuous emission.
  float duration = 0.0f;
  float start_delay = 0.0f;  // seconds before the first spawn
  vesk_math::Vec3 gravity{0.0f, -2.0f, 0.0f};
  float drag = 0.0f;            // velocity damping per second
  float end_size_scale = 1.0f;  // size multiplier reached at the end of life
  std::uint32_t death_burst_count = 0;
  bool looping = true;
  bool inherit_velocity = false;  // death-burst particles add the dead particle's velocity
  bool inherit_color = false;     // death-burst particles take its current color
  bool inherit_size = false;      // death-burst particles take half its size

  friend bool operator==(const EmitterSettings&, const EmitterSettings&) = default;
};

EmitterSettings default_emitter_settings();

}  // namespace vesk_fx
