/*
 * Changes particles in place by running a list of modules over them, one whole module after
 * another, so each module sees what the earlier ones left. A module's kind picks the code, and its
 * payload must hold the matching type; on a mismatch the module does nothing. Single-force modules
 * are turned into one ParticleForce and share the path of force lists. Killing means setting life
 * to 0: the particle keeps its place in the list and later modules skip it. The builders at the
 * end pack parameters into the slots read back here.
 */
#include "framework/fx/particle_module.h"

#include <algorithm>
#include <cmath>

#include "framework/base/saturating.h"
#include "framework/fx/fx_math.h"
#include "framework/fx/random_stream.h"

namespace vesk_fx {
namespace {

using vesk_math::Vec3;

// Indexing a span is unchecked, so the caller must leave three values from first on.
Vec3 vec_at(std::span<const float> values, std::size_t first) {
  return {values[first], values[first + 1], values[first + 2]};
}

Color color_at(std::span<const float> values, std::size_t first) {
  return {values[first], values[first + 1], values[first + 2], values[first + 3]};
}

// A NaN life compares false and so counts as dead.
bool is_live(const Particle& p) { return p.life > 0.0f; }

// The noise forces read a position through its bit pattern, so equal positions give equal pushes.
std::uint32_t float_bits(float x) { return std::bit_cast<std::uint32_t>(x); }

Vec3 random_direction(std::uint32_t seed) {
  const std::array<float, 3> r = random_vector(seed);
  return {r[0], r[1], r[2]};
}

// d × strength / (|d|² + 0.001): a pull that stays finite at the centre.
Vec3 soft_pull(Vec3 d, float strength) { return scaled(d, strength / (length_squared(d) + 0.001f)); }

// The meaning of each slot of f depends on the kind. The result is an acceleration, which
// apply_forces multiplies by the step.
Vec3 force_acceleration(const ParticleForce& force, Vec3 P, Vec3 v) {
  const std::array<float, 8>& f = force.f;
  switch (force.kind) {
    case ForceKind::Attractor:
      // At 2 units away with strength 8 the pull is 2 × 8 / 4.001, about 4, towards the point; a
      // negative strength pushes away.
      return soft_pull(vec_at(f, 0) - P, f[3]);
    case ForceKind::Vortex:
      // Swirls about the vertical line through f[0] and f[2], harder the farther out; f[1] is not
      // read. At 2 units along +x with strength 3 the push is 6 along +z, whereas VortexAxis about
      // +y pushes along −z.
      return {-(P.z - f[2]) * f[3], 0.0f, (P.x - f[0]) * f[3]};
    case ForceKind::Uniform:
      return vec_at(f, 0);
    case ForceKind::Noise: {
      // The floor keeps a scale of 0 from giving distant positions the same seed. As the bits are
      // hashed, even a small move can change the push completely.
      const float q = std::fmax(f[0], 1e-4f);
      const std::uint32_t seed = hash_chain(7, float_bits(q * P.x), {float_bits(q * P.y), float_bits(q * P.z)});
      return scaled(random_direction(seed), f[1]);
    }
    case ForceKind::Drag:
      return scaled(v, -std::fmax(f[0], 0.0f));
    case ForceKind::SegmentAttractor: {
      const Vec3 a = vec_at(f, 0);
      const Vec3 ab = vec_at(f, 3) - a;
      // Place of the nearest point on the segment, 0 at a and 1 at the other end. With a at the
      // origin, ab = (4, 0, 0) and P = (3, 1, 0), u is 12 / 16 = 0.75. The floor makes a segment
      // of no length act as the point a.
      const float u = clamp_unit(vesk_math::dot(P - a, ab) / std::fmax(length_squared(ab), 1e-8f));
      return soft_pull(add(a, scaled(ab, u)) - P, f[6]);
    }
    case ForceKind::AnchorSpring:
      // Pulls in proportion to the distance and brakes in proportion to the velocity. A negative
      // stiffness or damping counts as 0, so neither term can change its sign.
      return scaled(P - vec_at(f, 0), -std::fmax(f[3], 0.0f)) - scaled(v, std::fmax(f[4], 0.0f));
    case ForceKind::VortexAxis: {
      const Vec3 axis = vec_at(f, 3);
      const float axis_length = length(axis);
      // An axis too short to normalise falls back to +y instead of dividing by about zero.
      const Vec3 n = axis_length < 1e-6f ? Vec3{0.0f, 1.0f, 0.0f} : divided(axis, axis_length);
      const Vec3 r = P - vec_at(f, 0);
      // Removing the part along the axis leaves the offset straight out from it, so neither swirl
      // nor pull moves a particle along the axis.
      const Vec3 r_perp = r - scaled(n, vesk_math::dot(n, r));
      Vec3 a = scaled(vesk_math::cross(n, r_perp), f[6]);
      const float pull = std::fmax(f[7], 0.0f);
      const float r_length = length(r_perp);
      // This pull has the same strength at any distance, unlike soft_pull. On the axis there is no
      // inward direction, so it is left out.
      if (pull > 0.0f && r_length > 1e-6f) a = a - scaled(divided(r_perp, r_length), pull);
      return a;
    }
    case ForceKind::FractalNoise: {
      const float q = std::fmax(f[0], 1e-4f);
      const std::uint32_t octave_setting = std::bit_cast<std::uint32_t>(f[2]);
      // The count is an integer kept in the bits of a float slot: 0 means one octave and anything
      // above 6 means 6. A slot set to 3.0f reads as a huge integer and so gives 6, not 3.
      const std::uint32_t octaves = octave_setting == 0 ? 1u : std::min(octave_setting, 6u);
      Vec3 sum{0.0f, 0.0f, 0.0f};
      float weight_sum = 0.0f;
      float weight = 1.0f;
      float multiplier = 1.0f;
      for (std::uint32_t o = 0; o < octaves; ++o) {
        // The first word is 11, 28, 45 and so on, which keeps the octaves apart even where their
        // scaled positions have equal bits, as at the origin.
        const std::uint32_t seed = hash_chain(11u + 17u * o, float_bits(multiplier * (q * P.x)),
                                              {float_bits(multiplier * (q * P.y)), float_bits(multiplier * (q * P.z))});
        sum = add(sum, scaled(random_direction(seed), weight));
        weight_sum += weight;
        weight *= 0.5f;
        multiplier *= 2.0f;
      }
      // Dividing by the total weight, 1 + 0.5 + 0.25 = 1.75 for three octaves, keeps more octaves
      // from making the push stronger.
      return divided(scaled(sum, f[1]), std::fmax(weight_sum, 1e-6f));
    }
    case ForceKind::WindZone: {
      const float radius = std::fmax(f[3], 1e-4f);
      // Full strength up to and including the radius, with no falloff. Comparing squares saves a
      // root.
      if (length_squared(P - vec_at(f, 0)) <= radius * radius) return vec_at(f, 4);
      return {0.0f, 0.0f, 0.0f};
    }
  }
  return {0.0f, 0.0f, 0.0f};
}

// The normal after a collision, or nothing when the particle does not touch the collider.
std::optional<Vec3> project_out(const ParticleCollider& collider, Vec3& P, float& restitution) {
  // P changes only on a hit, when it is put on the surface; the normal returned points out of the
  // collider.
  const std::array<float, 8>& c = collider.c;
  switch (collider.shape) {
    case ColliderShape::Plane: {
      const Vec3 raw = vec_at(c, 0);
      const Vec3 n = divided(raw, std::fmax(length(raw), 1e-6f));
      // c[3] is measured along the unit normal, whatever the length of raw. With raw (0, 2, 0),
      // c[3] = 1 and P.y = 0.4, s is −0.6 and P.y becomes 1.
      const float s = vesk_math::dot(n, P) - c[3];
      restitution = c[4];
      if (!(s < 0.0f)) return std::nullopt;
      P = P - scaled(n, s);
      return n;
    }
    case ColliderShape::Sphere: {
      const Vec3 centre = vec_at(c, 0);
      const float radius = std::fmax(c[3], 1e-4f);
      restitution = c[4];
      const Vec3 d = P - centre;
      const float L = length(d);
      // At the very centre no direction leads out, so it counts as a miss. Written as a negated
      // test, a NaN distance is a miss too.
      if (!(L < radius && L >= 1e-6f)) return std::nullopt;
      const Vec3 n = divided(d, L);
      P = add(centre, scaled(n, radius));
      return n;
    }
    case ColliderShape::Box: {
      const Vec3 centre = vec_at(c, 0);
      const Vec3 h{std::fmax(c[3], 1e-4f), std::fmax(c[4], 1e-4f), std::fmax(c[5], 1e-4f)};
      restitution = c[6];
      const Vec3 d = P - centre;
      if (!(std::fabs(d.x) <= h.x && std::fabs(d.y) <= h.y && std::fabs(d.z) <= h.z)) return std::nullopt;
      // Depth below the nearest face on each axis. For half sizes of 1 and d = (0.9, 0.2, −0.5) it
      // is (0.1, 0.8, 0.5), so P leaves through the +x face.
      const Vec3 pen{h.x - std::fabs(d.x), h.y - std::fabs(d.y), h.z - std::fabs(d.z)};
      // The axis of least penetration; ties go to x, then y.
      if (pen.x <= pen.y && pen.x <= pen.z) {
        const float sign = d.x >= 0.0f ? 1.0f : -1.0f;
        P.x = centre.x + sign * h.x;
        return Vec3{sign, 0.0f, 0.0f};
      }
      if (pen.y <= pen.z) {
        const float sign = d.y >= 0.0f ? 1.0f : -1.0f;
        P.y = centre.y + sign * h.y;
        return Vec3{0.0f, sign, 0.0f};
      }
      const float sign = d.z >= 0.0f ? 1.0f : -1.0f;
      P.z = centre.z + sign * h.z;
      return Vec3{0.0f, 0.0f, sign};
    }
    case ColliderShape::Capsule: {
      const Vec3 a = vec_at(c, 0);
      const Vec3 ab = vec_at(c, 3) - a;
      const float radius = std::fmax(c[6], 1e-4f);
      restitution = c[7];
      const float u = clamp_unit(vesk_math::dot(P - a, ab) / std::fmax(length_squared(ab), 1e-8f));
      const Vec3 closest = add(a, scaled(ab, u));
      const Vec3 d = P - closest;
      const float L = length(d);
      if (!(L < radius)) return std::nullopt;
      Vec3 n;
      if (L >= 1e-6f) {
        n = divided(d, L);
      } else {
        // On the axis itself: out along the axis the segment runs least along.
        const float x = std::fabs(ab.x), y = std::fabs(ab.y), z = std::fabs(ab.z);
        // A vertical segment has x = z = 0, so the particle leaves along +x. A segment of no
        // length does the same.
        if (x <= y && x <= z) {
          n = {1.0f, 0.0f, 0.0f};
        } else if (y <= z) {
          n = {0.0f, 1.0f, 0.0f};
        } else {
          n = {0.0f, 0.0f, 1.0f};
        }
      }
      P = add(closest, scaled(n, radius));
      return n;
    }
  }
  return std::nullopt;
}

// Colliders act in list order, each on the position and velocity the one before left.
void collide(std::span<const ParticleCollider> colliders, Particle& p) {
  for (const ParticleCollider& collider : colliders) {
    float restitution = 0.0f;
    const std::optional<Vec3> hit = project_out(collider, p.position, restitution);
    if (!hit) continue;
    const Vec3 n = *hit;
    // Negative when moving into the surface. With vn = −4 and restitution 0.5 the change is 1.5 ×
    // 4 = 6 along n, so it leaves at 2; restitution 0 only stops the inward motion.
    const float vn = vesk_math::dot(p.velocity, n);
    // No friction: only the inward part of the velocity changes.
    if (vn < 0.0f) p.velocity = p.velocity - scaled(scaled(n, 1.0f + std::fmax(restitution, 0.0f)), vn);
    // The kill comes after the push-out, so the particle dies on the surface; returning keeps
    // later colliders from moving it.
    if (collider.kill) {
      p.life = 0.0f;
      return;
    }
  }
}

// Faces count as inside. A box whose min exceeds its max on some axis contains nothing.
bool inside(const KillBox& box, Vec3 P) {
  return box.min.x <= P.x && P.x <= box.max.x && box.min.y <= P.y && P.y <= box.max.y && box.min.z <= P.z &&
         P.z <= box.max.z;
}

// The first box that contains the particle decides, so a box without kill shields its space from
// the kill boxes listed after it.
void apply_kill_boxes(std::span<const KillBox> boxes, Particle& p) {
  for (const KillBox& box : boxes) {
    if (!inside(box, p.position)) continue;
    if (box.kill) p.life = 0.0f;
    return;
  }
}

Color times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The acceleration kind a single-force module stands for.
std::optional<ForceKind> single_force_kind(ModuleKind kind) {
  // No value tells apply_module to go on to apply_parameter_module.
  switch (kind) {
    case ModuleKind::NoiseForce:
      return ForceKind::Noise;
    case ModuleKind::DragForce:
      return ForceKind::Drag;
    case ModuleKind::FractalNoiseForce:
      return ForceKind::FractalNoise;
    case ModuleKind::VortexAxisForce:
      return ForceKind::VortexAxis;
    case ModuleKind::SpringForce:
      return ForceKind::AnchorSpring;
    case ModuleKind::WindZoneForce:
      return ForceKind::WindZone;
    case ModuleKind::UniformForce:
      return ForceKind::Uniform;
    case ModuleKind::AttractorForce:
      return ForceKind::Attractor;
    case ModuleKind::VortexForce:
      return ForceKind::Vortex;
    case ModuleKind::SegmentAttractorForce:
      return ForceKind::SegmentAttractor;
    default:
      return std::nullopt;
  }
}

float sprite_frame(const ModuleParameters& m, bool over_life, const Particle& p) {
  // At least 1, since 0 would make the modulo below divide by zero and frames - 1 wrap around.
  const std::uint32_t frames = std::max(m.u32_at(2), 1u);
  if (over_life) {
    if (p.lifetime <= 1e-6f) return 0.0f;
    const auto frame = vesk::saturating_cast<std::uint64_t>(std::floor(life_fraction(p) * static_cast<float>(frames)));
    // With 4 frames, a fraction of 0.6 gives frame 2; a fraction of 1 would give 4 and is held at
    // the last frame, 3.
    return static_cast<float>(std::min<std::uint64_t>(frames - 1u, frame));
  }
  const float age = std::fmax(p.lifetime - p.life, 0.0f);
  const auto frame = vesk::saturating_cast<std::uint64_t>(std::floor(age * std::fmax(m.p[3], 0.001f)));
  // Loops by age: 8 frames at 10 per second and an age of 1.25 s give 12, which wraps to frame 4.
  return static_cast<float>(frame % frames);
}

void apply_parameter_module(ModuleKind kind, std::uint8_t flags, const ModuleParameters& m,
                            std::span<Particle> particles, float dt) {
  const std::span<const float> p(m.p);
  // Only the cases that use dt_plus depend on the step length; the others act in full on each
  // call. A negative step counts as 0.
  const float dt_plus = std::fmax(dt, 0.0f);
  for (std::size_t index = 0; index < particles.size(); ++index) {
    Particle& q = particles[index];
    if (!is_live(q)) continue;
    switch (kind) {
      case ModuleKind::SizeByDistance: {
        const float r_in = std::fmax(p[3], 0.0f);
        // Kept beyond r_in so that the division below has a positive divisor.
        const float r_out = std::fmax(p[4], r_in + 0.001f);
        const float distance = length(q.position - vec_at(p, 0));
        float k;
        if (distance <= r_in) {
          k = 1.0f;
        } else if (distance >= r_out) {
          k = 0.0f;
        } else {
          k = 1.0f - (distance - r_in) / (r_out - r_in);
        }
        // Full start size up to r_in, p[6] times it from r_out on. With radii 1 and 3, a distance
        // of 2 and p[6] = 0.2, k is 0.5 and the factor 0.6.
        q.size = (k * (1.0f - p[6]) + p[6]) * q.start_size;
        break;
      }
      case ModuleKind::LimitSpeed: {
        const float limit = std::fmax(p[0], 0.0f);
        const float speed = length(q.velocity);
        if (limit < speed && speed > 1e-8f) {
          const float damping = clamp_unit(p[1]);
          const float ratio = limit / speed;
          // Damping is the share of the excess removed per call, except that 0 or less cuts
          // straight to the limit. Limit 5, speed 10 and damping 0.25 give a factor of 0.875, so
          // the speed becomes 8.75.
          q.velocity = scaled(q.velocity, damping <= 1e-6f ? ratio : (ratio - 1.0f) * damping + 1.0f);
        }
        break;
      }
      case ModuleKind::SteerToPoint: {
        const float w = std::fmin(std::fmax(p[3], 0.0f) * dt_plus, 1.0f);
        const Vec3 to_target = vec_at(p, 0) - q.position;
        const float distance = length(to_target);
        if (distance < 1e-6f) break;
        const float speed = std::fmax(length(q.velocity), 1e-6f);
        const Vec3 heading = divided(q.velocity, speed);
        const Vec3 wanted = divided(to_target, distance);
        // Blends the unit headings by w, then normalises and restores the old speed, so steering
        // turns the particle without speeding it up.
        const Vec3 direction = add(heading, scaled(wanted - heading, w));
        q.velocity = scaled(divided(direction, std::fmax(length(direction), 1e-6f)), speed);
        break;
      }
      case ModuleKind::SizeBySpeed: {
        const float k = std::fmin(length(q.velocity) / std::fmax(p[1], 1e-4f), 1.0f);
        // p[0] is the factor at rest and p[2] the one at speed p[1] or more. Either may be the
        // larger, so the bounds are sorted before clamping.
        const float scale = clamp_between(p[0] + (p[2] - p[0]) * k, std::fmin(p[0], p[2]), std::fmax(p[0], p[2]));
        q.size = std::fmax(q.start_size, 1e-4f) * scale;
        break;
      }
      case ModuleKind::Accelerate:
        q.velocity = add(q.velocity, scaled(vec_at(p, 0), dt_plus));
        break;
      case ModuleKind::ColorBySpeed: {
        const float k = std::fmin(length(q.velocity) / std::fmax(p[0], 1e-4f), 1.0f);
        q.color = lerp_color(color_at(p, 1), color_at(p, 5), k);
        break;
      }
      case ModuleKind::AlignToVelocity: {
        const float w = clamp_unit(p[0]);
        const float speed = length(q.velocity);
        if (speed >= 1e-8f) {
          const Vec3 heading = divided(q.velocity, speed);
          // Moves the stored heading a share w of the way per call; a particle almost at rest
          // keeps its last one.
          q.custom.x += (heading.x - q.custom.x) * w;
          q.custom.y += (heading.y - q.custom.y) * w;
          q.custom.z += (heading.z - q.custom.z) * w;
          q.custom.w = w;
        }
        break;
      }
      case ModuleKind::KillSphere: {
        const float radius = std::fmax(p[3], 0.0f);
        if (length_squared(q.position - vec_at(p, 0)) <= radius * radius) q.life = 0.0f;
        break;
      }
      case ModuleKind::SizeLerp:
        // An absolute size that ignores start_size, unlike the curve of SizeColorOverLife.
        q.size = p[0] + (p[1] - p[0]) * life_fraction(q);
        break;
      case ModuleKind::ColorLerp:
        q.color = lerp_color(color_at(p, 0), color_at(p, 4), life_fraction(q));
        break;
      case ModuleKind::SpinAxis: {
        const Vec3 axis = vec_at(p, 0);
        const float axis_length = length(axis);
        const Vec3 n = axis_length < 1e-8f ? Vec3{0.0f, 1.0f, 0.0f} : divided(axis, axis_length);
        q.custom.x = n.x;
        q.custom.y = n.y;
        q.custom.z = n.z;
        q.custom.w += p[3] * dt_plus;
        break;
      }
      case ModuleKind::Jitter: {
        // Depends only on the list index and the seed: the same offset every step, not scaled by dt.
        const std::uint32_t seed = m.u32_at(3);
        // The index counts dead particles too. When a removal shifts a particle in the list, its
        // offset changes.
        const auto i = static_cast<std::uint32_t>(index);
        q.position.x += signed_of(hash_chain(seed, i, {0u})) * p[0];
        q.position.y += signed_of(hash_chain(seed, i, {1u})) * p[1];
        q.position.z += signed_of(hash_chain(seed, i, {2u})) * p[2];
        break;
      }
      case ModuleKind::Impulse:
        // Not scaled by dt: the whole push is added again on each call.
        q.velocity = add(q.velocity, scaled(vec_at(p, 0), p[3]));
        break;
      case ModuleKind::SpriteFrames:
        // AlignToVelocity and SpinAxis write custom.x too, so the module order decides which value
        // remains.
        q.custom.x = sprite_frame(m, flags != 0, q);
        break;
      default:
        return;
    }
  }
}

template <class T>
std::span<const T> list_of(const ModulePayload& payload) {
  // The span points into the module's own vector, so it must not outlive the module or a change to
  // that list.
  if (const auto* list = std::get_if<std::vector<T>>(&payload)) return *list;
  return {};
}

void apply_module(const ParticleModule& module, std::span<Particle> particles, float dt) {
  const ModulePayload& payload = module.payload;
  switch (module.kind) {
    case ModuleKind::Forces:
      apply_forces(particles, list_of<ParticleForce>(payload), dt);
      return;
    case ModuleKind::Colliders: {
      const std::span<const ParticleCollider> colliders = list_of<ParticleCollider>(payload);
      if (colliders.empty()) return;
      for (Particle& p : particles) {
        if (is_live(p)) collide(colliders, p);
      }
      return;
    }
    case ModuleKind::KillBoxes: {
      const std::span<const KillBox> boxes = list_of<KillBox>(payload);
      if (boxes.empty()) return;
      for (Particle& p : particles) {
        if (is_live(p)) apply_kill_boxes(boxes, p);
      }
      return;
    }
    case ModuleKind::SizeColorOverLife: {
      const auto* over_life = std::get_if<SizeColorOverLife>(&payload);
      if (over_life == nullptr) return;
      for (Particle& p : particles) {
        if (!is_live(p)) continue;
        const float t = life_fraction(p);
        // Starting from the birth values keeps the factors from compounding over the steps, but it
        // also discards what earlier modules did to size or color. A missing curve or gradient
        // leaves its value alone.
        if (over_life->size) p.size = evaluate_curve(*over_life->size, t) * p.start_size;
        if (over_life->color) p.color = times(p.start_color, evaluate_gradient(*over_life->color, t));
      }
      return;
    }
    case ModuleKind::RotationOverLife: {
      const auto* curve = std::get_if<ValueCurve>(&payload);
      if (curve == nullptr) return;
      for (Particle& p : particles) {
        if (is_live(p)) p.rotation += evaluate_curve(*curve, life_fraction(p)) * dt;
      }
      return;
    }
    case ModuleKind::VelocityOverLife: {
      const auto* curves = std::get_if<VelocityCurves>(&payload);
      if (curves == nullptr) return;
      for (Particle& p : particles) {
        if (!is_live(p)) continue;
        const float t = life_fraction(p);
        // Moves the position directly and leaves velocity as it is, so drag and the speed-based
        // modules don't see this motion.
        p.position.x += evaluate_curve(curves->x, t) * dt;
        p.position.y += evaluate_curve(curves->y, t) * dt;
        p.position.z += evaluate_curve(curves->z, t) * dt;
      }
      return;
    }
    default:
      break;
  }
  const auto* parameters = std::get_if<ModuleParameters>(&payload);
  if (parameters == nullptr) return;
  if (const std::optional<ForceKind> force_kind = single_force_kind(module.kind)) {
    ParticleForce force{*force_kind, {}};
    // Parameter slots match force slots one to one, so the module acts exactly like a Forces list
    // with this single entry.
    std::copy_n(parameters->p.begin(), force.f.size(), force.f.begin());
    apply_forces(particles, std::span<const ParticleForce>(&force, 1), dt);
    return;
  }
  apply_parameter_module(module.kind, module.flags, *parameters, particles, dt);
}

}  // namespace

ParticleModule parameter_module(ModuleKind kind, std::span<const float> parameters, std::uint8_t flags) {
  ModuleParameters m;
  // Values beyond the capacity of p are dropped, and a shorter list leaves the remaining slots as
  // ModuleParameters sets them up.
  std::copy_n(parameters.begin(), std::min(parameters.size(), m.p.size()), m.p.begin());
  return {kind, flags, m};
}

ParticleModule forces_module(std::vector<ParticleForce> forces) { return {ModuleKind::Forces, 0, std::move(forces)}; }

ParticleModule colliders_module(std::vector<ParticleCollider> colliders) {
  return {ModuleKind::Colliders, 0, std::move(colliders)};
}

ParticleModule kill_boxes_module(std::vector<KillBox> boxes) { return {ModuleKind::KillBoxes, 0, std::move(boxes)}; }

ParticleModule size_color_over_life_module(std::optional<ValueCurve> size, std::optional<ColorGradient> color) {
  return {ModuleKind::SizeColorOverLife, 0, SizeColorOverLife{std::move(size), std::move(color)}};
}

ParticleModule sprite_frames_module(std::uint32_t columns, std::uint32_t rows, std::uint32_t frames,
                                    float frames_per_second, bool over_life) {
  ModuleParameters m;
  // Slots 0 and 1 are for sprite_sheet_of, slots 2 and 3 for sprite_frame, which ignores the rate
  // when over_life is set.
  m.set_u32(0, columns);
  m.set_u32(1, rows);
  m.set_u32(2, frames);
  m.p[3] = frames_per_second;
  return {ModuleKind::SpriteFrames, static_cast<std::uint8_t>(over_life ? 1 : 0), m};
}

ParticleModule jitter_module(vesk_math::Vec3 amplitude, std::uint32_t seed) {
  ModuleParameters m;
  m.p[0] = amplitude.x;
  m.p[1] = amplitude.y;
  m.p[2] = amplitude.z;
  m.set_u32(3, seed);
  return {ModuleKind::Jitter, 0, m};
}

// The first SpriteFrames module settles the sheet, even if a later one has other values. A zero
// column or row count reads as 1.
SpriteSheet sprite_sheet_of(std::span<const ParticleModule> modules) {
  for (const ParticleModule& module : modules) {
    if (module.kind != ModuleKind::SpriteFrames) continue;
    const auto* m = std::get_if<ModuleParameters>(&module.payload);
    if (m == nullptr) return {};
    return {std::max(m->u32_at(0), 1u), std::max(m->u32_at(1), 1u)};
  }
  return {};
}

// Changes velocity only. All forces read the same position, but each sees the velocity the one
// before left, so order matters: from rest with dt 0.1, Uniform 10 then Drag 1 gives 0.9, the
// reverse gives 1.
void apply_forces(std::span<Particle> particles, std::span<const ParticleForce> forces, float dt) {
  if (forces.empty()) return;
  const float dt_plus = std::fmax(dt, 0.0f);
  for (Particle& p : particles) {
    if (!is_live(p)) continue;
    const Vec3 position = p.position;
    for (const ParticleForce& force : forces) {
      p.velocity = add(p.velocity, scaled(force_acceleration(force, position, p.velocity), dt_plus));
    }
  }
}

// Reordering the list can change the result, for example when a collider kills a particle before a
// force reaches it.
void apply_particle_modules(std::span<const ParticleModule> modules, std::span<Particle> particles, float dt) {
  for (const ParticleModule& module : modules) apply_module(module, particles, dt);
}

}  // namespace vesk_fx
