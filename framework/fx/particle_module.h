#pragma once
// The per-step modules of a particle effect: forces, colliders, kill regions, and the reshaping of
// size, color, rotation and the custom vector over life or by speed. A module list belongs to the
// effect and is only read here.
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "framework/fx/particle.h"
#include "framework/fx/values.h"
#include "framework/math/vector.h"

namespace vesk_fx {

enum class ForceKind : std::uint32_t {
  Attractor = 0,         // centre f0–f2, strength f3
  Vortex = 1,            // centre f0–f2, strength f3: a whirl about the vertical through the centre
  Uniform = 2,           // acceleration f0–f2
  Noise = 3,             // frequency f0, amplitude f1
  Drag = 4,              // coefficient f0
  SegmentAttractor = 5,  // A f0–f2, B f3–f5, strength f6
  AnchorSpring = 6,      // anchor f0–f2, stiffness f3, damping f4
  VortexAxis = 7,        // centre f0–f2, axis f3–f5, strength f6, pull f7
  FractalNoise = 8,      // frequency f0, amplitude f1, octaves f2 (u32)
  WindZone = 9,          // centre f0–f2, radius f3, acceleration f4–f6
};

// A slot holds an f32, or a u32 by its bit pattern where a kind says so.
struct ParticleForce {
  ForceKind kind = ForceKind::Uniform;  // a stored value above 9 gives no acceleration
  std::array<float, 8> f{};
  friend bool operator==(const ParticleForce& a, const ParticleForce& b) {
    return a.kind == b.kind &&
           std::bit_cast<std::array<std::uint32_t, 8>>(a.f) == std::bit_cast<std::array<std::uint32_t, 8>>(b.f);
  }
};

enum class ColliderShape : std::uint8_t {
  Plane = 0,    // normal c0–c2, offset c3, restitution c4
  Sphere = 1,   // centre c0–c2, radius c3, restitution c4; solid, particles are pushed out
  Box = 2,      // centre c0–c2, half sizes c3–c5, restitution c6
  Capsule = 3,  // segment c0–c2 to c3–c5, radius c6, restitution c7
};

struct ParticleCollider {
  ColliderShape shape = ColliderShape::Plane;  // a stored value above 3 never collides
  bool kill = false;                           // a particle that hits it dies
  std::array<float, 8> c{};
  friend bool operator==(const ParticleCollider&, const ParticleCollider&) = default;
};

// Bounds inclusive. The first box of a list that holds a particle decides: without the kill flag it
// protects the particle from the boxes after it.
struct KillBox {
  vesk_math::Vec3 min;
  vesk_math::Vec3 max;
  bool kill = false;
  friend bool operator==(const KillBox&, const KillBox&) = default;
};

enum class ModuleKind : std::uint8_t {
  Forces = 0,
  Colliders = 1,
  KillBoxes = 2,
  SizeColorOverLife = 3,
  SizeByDistance = 4,    // point p0–p2, inner radius p3, outer radius p4, minimum scale p6
  Reserved5 = 5,         // carried and copied; nothing acts on it
  Reserved6 = 6,         // carried with a list of four-value entries; nothing acts on it
  LimitSpeed = 7,        // maximum speed p0, damping p1
  SteerToPoint = 8,      // target p0–p2, strength p3
  SizeBySpeed = 9,       // scale at rest p0, speed for full effect p1, scale at speed p2
  Accelerate = 10,       // acceleration p0–p2
  ColorBySpeed = 11,     // speed scale p0, color A p1–p4, color B p5–p8
  AlignToVelocity = 12,  // weight p0
  KillSphere = 13,       // centre p0–p2, radius p3
  SizeLerp = 14,         // start p0, end p1 (absolute sizes)
  ColorLerp = 15,        // color A p0–p3, color B p4–p7
  SpinAxis = 16,         // axis p0–p2, angular speed p3
  Jitter = 17,           // amplitude p0–p2, seed p3 (u32)
  Impulse = 18,          // direction p0–p2, strength p3
  Reserved19 = 19,
  // Sheet columns p0 (u32), rows p1 (u32), frame count p2 (u32), frames per second p3; a non-zero
  // flag byte steps the frames over the particle's life instead.
  SpriteFrames = 20,
  Reserved21 = 21,
  // One force each, its parameters in the force's places.
  NoiseForce = 22,
  DragForce = 23,
  FractalNoiseForce = 24,
  VortexAxisForce = 25,
  SpringForce = 26,
  WindZoneForce = 27,
  UniformForce = 28,
  AttractorForce = 29,
  VortexForce = 30,
  SegmentAttractorForce = 31,
  RotationOverLife = 32,  // a curve of rotation speed
  VelocityOverLife = 33,  // curves of x, y and z velocity added to the position
};

// Nine slots; each an f32, or a u32 by its bit pattern where a kind says so.
struct ModuleParameters {
  std::array<float, 9> p{};
  std::uint32_t u32_at(std::size_t i) const { return std::bit_cast<std::uint32_t>(p[i]); }
  void set_u32(std::size_t i, std::uint32_t value) { p[i] = std::bit_cast<float>(value); }
  friend bool operator==(const ModuleParameters& a, const ModuleParameters& b) {
    return std::bit_cast<std::array<std::uint32_t, 9>>(a.p) == std::bit_cast<std::array<std::uint32_t, 9>>(b.p);
  }
};

struct SizeColorOverLife {
  std::optional<ValueCurve> size;      // a factor of the start size
  std::optional<ColorGradient> color;  // a factor of the start color
  friend bool operator==(const SizeColorOverLife&, const SizeColorOverLife&) = default;
};

struct VelocityCurves {
  ValueCurve x;
  ValueCurve y;
  ValueCurve z;
  friend bool operator==(const VelocityCurves&, const VelocityCurves&) = default;
};

using ModuleEntries = std::vector<std::array<float, 4>>;

// A payload that does not match its kind (a parameter block for Forces, say) makes the module act
// as if its list were empty.
using ModulePayload = std::variant<ModuleParameters, std::vector<ParticleForce>, std::vector<ParticleCollider>,
                                   std::vector<KillBox>, SizeColorOverLife, ModuleEntries, ValueCurve, VelocityCurves>;

struct ParticleModule {
  ModuleKind kind = ModuleKind::Reserved5;  // a stored value above 33 has no effect
  std::uint8_t flags = 0;
  ModulePayload payload;
  friend bool operator==(const ParticleModule&, const ParticleModule&) = default;
};

// Builders for the common payloads.
ParticleModule parameter_module(ModuleKind kind, std::span<const float> parameters, std::uint8_t flags = 0);
ParticleModule forces_module(std::vector<ParticleForce> forces);
ParticleModule colliders_module(std::vector<ParticleCollider> colliders);
ParticleModule kill_boxes_module(std::vector<KillBox> boxes);
ParticleModule size_color_over_life_module(std::optional<ValueCurve> size, std::optional<ColorGradient> color);
ParticleModule sprite_frames_module(std::uint32_t columns, std::uint32_t rows, std::uint32_t frames,
                                    float frames_per_second, bool over_life);
ParticleModule jitter_module(vesk_math::Vec3 amplitude, std::uint32_t seed);

// The sheet of the first SpriteFrames module (each 0 read as 1), 1 × 1 without one: what the draw
// takes its frame layout from.
struct SpriteSheet {
  std::uint32_t columns = 1;
  std::uint32_t rows = 1;
  friend bool operator==(const SpriteSheet&, const SpriteSheet&) = default;
};
SpriteSheet sprite_sheet_of(std::span<const ParticleModule> modules);

// Each module in list order over every live particle in list order, for one step of dt. Particles
// are changed in place, never added or removed; one killed here (life 0) stays until the next
// emitter update removes it.
void apply_particle_modules(std::span<const ParticleModule> modules, std::span<Particle> particles, float dt);

// Each live particle's position is read once; each force in order adds its acceleration × max(dt, 0)
// to the velocity the forces before it left. Forces never move a particle.
void apply_forces(std::span<Particle> particles, std::span<const ParticleForce> forces, float dt);

}  // namespace vesk_fx
