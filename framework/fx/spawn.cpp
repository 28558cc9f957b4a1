/*
 * Builds the full start state of one particle by hashing its key, so no generator state carries
 * over between spawns. spawn_particle evaluates the speed first, because sample_shape needs it to
 * scale the velocity. The shape answers in the emitter's own axes, with +y as up, and that sample
 * is then rotated and moved by the offset. Lifetime, size, color and rotation are drawn on
 * channels of their own, and life_fraction later turns the two lifetime fields into an age.
 */
#include "framework/fx/spawn.h"

#include <cmath>
#include <numbers>

#include "framework/fx/fx_math.h"
#include "framework/fx/random_stream.h"

namespace vesk_fx {
namespace {

using vesk_math::Vec3;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Fixed salts that give the shapes three values independent of the key's channels.
constexpr std::uint32_t kShapeSaltA = 2131687100u;
constexpr std::uint32_t kShapeSaltB = 678955108u;
constexpr std::uint32_t kShapeSaltC = 2161170183u;

struct ShapeSample {
  Vec3 position;
  Vec3 velocity;
};

struct ShapeRandoms {
  float s0;
  float s1;
  float ua;
  float ub;
  float uc;
};

// s0 and s1 lie in [−1, 1), the other three in [0, 1). spawn_particle draws through random_unit,
// whose channels start 16 higher, so its channel 0 does not repeat the hash behind s0.
ShapeRandoms shape_randoms(std::uint32_t key) {
  const std::uint32_t base = pcg_hash(pcg_hash(key));
  return {random_signed(key, 0), random_signed(key, 1), unit_of(pcg_hash(base ^ kShapeSaltA)),
          unit_of(pcg_hash(base ^ kShapeSaltB)), unit_of(pcg_hash(base ^ kShapeSaltC))};
}

ShapeSample sphere_sample(const EmitterShape& shape, const ShapeRandoms& r, float speed, bool upper_half) {
  // A uniform height with a uniform angle covers the sphere evenly, without crowding at the poles.
  float y = r.ua * 2.0f - 1.0f;
  if (upper_half) y = std::fabs(y);
  const float psi = r.ub * kTwoPi;
  const float w = std::sqrt(std::fmax(1.0f - y * y, 0.0f));
  const Vec3 n{w * std::cos(psi), y, w * std::sin(psi)};
  // The cube root fills the ball evenly: uc 0.125 gives half the radius, and an eighth of the
  // volume lies within it.
  const float k = shape.surface ? shape.a : shape.a * std::cbrt(r.uc);
  return {scaled(n, k), scaled(n, speed)};
}

ShapeSample sample_shape(const EmitterShape& shape, std::uint32_t key, float speed) {
  const ShapeRandoms r = shape_randoms(key);
  switch (shape.kind) {
    case ShapeKind::Circle: {
      const float radius = std::fmax(shape.a, 0.0f);
      // The floor keeps a zero sample from dividing by zero: s0 = s1 = 0 ends as n = (0, 1, 0),
      // straight up.
      const float len = std::fmax(std::sqrt(r.s0 * r.s0 + r.s1 * r.s1), 1e-4f);
      const float nx = r.s0 / len;
      const float nz = r.s1 / len;
      // Non-zero only for a sample shorter than the floor, which would otherwise sit inside the rim.
      const float h = std::sqrt(1.0f - std::fmin(nx * nx + nz * nz, 1.0f));
      const Vec3 n{nx, h, nz};
      return {scaled(n, radius), scaled(n, speed)};
    }
    case ShapeKind::Cone: {
      const float theta = r.ua * kTwoPi;
      // One q sets both how far from the axis a particle starts and how far its direction tilts.
      const float q = std::sqrt(r.ub);
      const float rho = std::fmax(shape.b, 0.0f) * q;
      const float phi = std::fmax(shape.a, 0.0f) * q;
      return {{rho * std::cos(theta), 0.0f, -rho * std::sin(theta)},
              scaled({std::cos(theta) * std::sin(phi), std::cos(phi), -std::sin(theta) * std::sin(phi)}, speed)};
    }
    case ShapeKind::Box: {
      const float s2 = random_signed(key, 2);
      // s0 and s1 set both place and direction, so with a positive d a particle lean grows with
      // its distance from the centre. The direction is not normalised, so a leaning particle is
      // faster than speed.
      return {{shape.a * r.s0, shape.b * s2, shape.c * r.s1}, scaled({r.s0 * shape.d, 1.0f, r.s1 * shape.d}, speed)};
    }
    case ShapeKind::Ring: {
      const float theta = r.s0 * kPi;
      // a 2 with b 0.5 gives radii from 1.5 to 2.5.
      const float rho = shape.a + shape.b * r.s1;
      return {{rho * std::cos(theta), 0.0f, rho * std::sin(theta)},
              scaled({std::cos(theta), 0.0f, std::sin(theta)}, speed)};
    }
    case ShapeKind::Sphere:
      return sphere_sample(shape, r, speed, false);
    case ShapeKind::Hemisphere:
      return sphere_sample(shape, r, speed, true);
    case ShapeKind::Arc: {
      const float theta = r.ua * shape.b;
      const float k = shape.surface ? 1.0f : std::sqrt(r.ub);
      const Vec3 n{std::cos(theta), 0.0f, -std::sin(theta)};
      return {scaled(n, shape.a * k), scaled(n, speed)};
    }
    case ShapeKind::Line:
      return {{shape.a * r.s0, 0.0f, 0.0f}, {0.0f, speed, 0.0f}};
    case ShapeKind::Point:
    default:
      // The horizontal parts are not normalised: the spread grows with the sample.
      return {{0.0f, 0.0f, 0.0f}, scaled({r.s0, 1.0f, r.s1}, speed)};
  }
}

// v + w t + u × t with t = 2 (u × v), for a unit quaternion (u, w).
Vec3 rotate(const vesk_math::Quat& q, Vec3 v) {
  const Vec3 u{q.x, q.y, q.z};
  const Vec3 t = scaled(vesk_math::cross(u, v), 2.0f);
  return add(add(v, scaled(t, q.w)), vesk_math::cross(u, t));
}

bool is_identity(const vesk_math::Quat& q) {
  // Component by component, so a NaN counts as different.
  return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f;
}

vesk_math::Quat normalised(const vesk_math::Quat& q) {
  const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return {q.x / len, q.y / len, q.z / len, q.w / len};
}

}  // namespace

// The remaining life counts down from lifetime: 0.5 s left of 2 s gives 1 − 0.25 = 0.75.
float life_fraction(const Particle& particle) {
  if (particle.lifetime <= 1e-6f) return 0.0f;
  return clamp_unit(1.0f - particle.life / particle.lifetime);
}

Particle spawn_particle(const EmitterSettings& settings, std::uint32_t key, float fraction) {
  const float speed = evaluate_scalar(settings.start_speed, fraction, random_unit(key, 0));
  ShapeSample sample = sample_shape(settings.shape, key, speed);
  // Skipping the identity keeps an unrotated sample free of the rounding in normalised and rotate.
  if (!is_identity(settings.orientation)) {
    const vesk_math::Quat q = normalised(settings.orientation);
    sample.position = rotate(q, sample.position);
    sample.velocity = rotate(q, sample.velocity);
  }
  // fmax returns its other argument for a NaN, which is how a NaN setting ends at kMinLifetime.
  const float lifetime = std::fmax(evaluate_scalar(settings.start_lifetime, fraction, random_unit(key, 1)), kMinLifetime);
  const float size = evaluate_scalar(settings.start_size, fraction, random_unit(key, 2));
  const Color color = evaluate_color(settings.start_color, fraction, random_unit(key, 3));
  const float rotation = evaluate_scalar(settings.start_rotation, fraction, random_unit(key, 4));

  Particle p;
  p.color = color;
  p.start_color = color;
  p.custom = {};
  // Added after the rotation, so the orientation does not turn the offset.
  p.position = add(sample.position, settings.offset);
  p.velocity = sample.velocity;
  p.life = lifetime;
  p.lifetime = lifetime;
  p.size = size;
  p.start_size = size;
  p.rotation = rotation;
  return p;
}

}  // namespace vesk_fx
