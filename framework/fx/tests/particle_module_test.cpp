/*
 * Runs particle modules over small hand-made lists and compares the particles they leave behind.
 * Modules are built by helper functions, put in a vector and applied in order by
 * apply_particle_modules, so a later module sees what an earlier one wrote. Dead particles, those
 * with life 0, are left alone, which is why a test that needs the end of life keeps a tiny rest of
 * it. Many expected values are exact, with inputs chosen so that the arithmetic comes out even.
 */
#include "framework/fx/particle_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "framework/fx/random_stream.h"

namespace vesk_fx {
namespace {

using vesk_math::Vec3;

// The defaults give a live particle at the start of its life, so tests of position and velocity
// need not mention age.
Particle moving(Vec3 position, Vec3 velocity, float life = 1.0f, float lifetime = 1.0f) {
  Particle p;
  p.position = position;
  p.velocity = velocity;
  p.life = life;
  p.lifetime = lifetime;
  p.size = p.start_size = 1.0f;
  return p;
}

// Six live particles with different places, velocities and ages, the life falling from 1.0 to 0.5.
// A module that reads one of these has something to act on.
std::vector<Particle> a_few_particles() {
  std::vector<Particle> out;
  for (int i = 0; i < 6; ++i) {
    const float f = static_cast<float>(i);
    out.push_back(moving({f * 0.7f - 2.0f, 1.0f - f * 0.3f, f * 0.2f}, {0.5f - f * 0.1f, f * 0.4f, -1.0f},
                         1.0f - f * 0.1f, 1.0f));
  }
  return out;
}

// The span points into the initializer list, whose storage lasts no longer than the caller's
// expression, so it is meant for this call alone.
ParticleModule params(ModuleKind kind, std::initializer_list<float> p, std::uint8_t flags = 0) {
  return parameter_module(kind, std::span<const float>(p.begin(), p.size()), flags);
}

TEST(ApplyParticleModules, EmptyListAndReservedKindsChangeNothing) {
  const std::vector<Particle> before = a_few_particles();
  std::vector<Particle> particles = before;
  apply_particle_modules({}, particles, 0.1f);
  EXPECT_EQ(particles, before);
  // Both forms of payload are covered, plain parameters and entries, as well as a number cast to
  // the enum that no reserved name here stands for.
  const std::vector<ParticleModule> reserved{
      params(ModuleKind::Reserved5, {1, 2, 3}),
      {ModuleKind::Reserved6, 0, ModuleEntries{{1, 2, 3, 4}, {5, 6, 7, 8}}},
      params(ModuleKind::Reserved19, {9}),
      params(ModuleKind::Reserved21, {4, 4}),
      params(static_cast<ModuleKind>(200), {1, 1, 1}),
  };
  const std::vector<ParticleModule> copy = reserved;
  // Checks that a copied module compares equal for each form of payload.
  EXPECT_EQ(copy, reserved);
  apply_particle_modules(reserved, particles, 0.1f);
  EXPECT_EQ(particles, before);
}

TEST(Colliders, ProjectAndBounce) {
  const auto plane = [](float restitution, bool kill = false) {
    // The normal is +y and the fourth value is the plane's offset along it, 0 here. The fifth is
    // the restitution: an incoming -2 leaves as +1 at 0.5 and is stopped at 0.
    return ParticleCollider{ColliderShape::Plane, kill, {0, 1, 0, 0, restitution, 0, 0, 0}};
  };
  // Centre, then radius. At the exact centre there is no direction to push along, so that case
  // expects no change. Elsewhere just the part of the velocity that points inwards is removed, so
  // (-1, 3, 0) keeps its 3.
  const ParticleCollider sphere{ColliderShape::Sphere, false, {0, 0, 0, 1, 0, 0, 0, 0}};
  // Centre, half extents 1, 2 and 3, then restitution. At z = -2.5 the gap to the -z face is 0.5,
  // against 1 for x and 2 for y, so the particle leaves by -z.
  const ParticleCollider box{ColliderShape::Box, false, {0, 0, 0, 1, 2, 3, 1, 0}};
  // Equal half extents put the centre at the same distance from all six faces, which makes the
  // order of the comparison visible: +x must win.
  const ParticleCollider cube{ColliderShape::Box, false, {0, 0, 0, 1, 1, 1, 0, 0}};
  // Two end points and then the radius. For a particle at y = 2.3 the nearest point of the axis is
  // the end at y = 2, so it is pushed out to 2.5. On the axis itself the push goes to +x.
  const ParticleCollider capsule{ColliderShape::Capsule, false, {0, 0, 0, 0, 2, 0, 0.5f, 0}};
  const struct {
    const char* name;
    std::vector<ParticleCollider> colliders;
    // A killing collider still moves the particle to its surface and changes its velocity before
    // it sets the life to 0. The second plane of the list case, with offset 5, would lift the
    // particle to y = 5 if it were still applied.
    Particle in;
    Vec3 position, velocity;
    float life;
  } cases[] = {
      {"resting on a plane", {plane(0)}, moving({1, 0, 0}, {0, -2, 0}), {1, 0, 0}, {0, -2, 0}, 1},
      {"below a plane", {plane(0)}, moving({0, -0.5f, 0}, {0, -2, 0}), {0, 0, 0}, {0, 0, 0}, 1},
      {"below a plane, half restitution", {plane(0.5f)}, moving({0, -0.5f, 0}, {0, -2, 0}), {0, 0, 0}, {0, 1, 0}, 1},
      {"below a plane, moving out", {plane(0)}, moving({0, -0.5f, 0}, {3, 2, 0}), {0, 0, 0}, {3, 2, 0}, 1},
      {"a killing plane", {plane(0, true)}, moving({0, -0.5f, 0}, {0, -2, 0}), {0, 0, 0}, {0, 0, 0}, 0},
      {"the kill ends the list",
       {plane(0, true), ParticleCollider{ColliderShape::Plane, false, {0, 1, 0, 5, 0, 0, 0, 0}}},
       moving({0, -0.5f, 0}, {0, -2, 0}),
       {0, 0, 0},
       {0, 0, 0},
       0},
      {"at a sphere's centre", {sphere}, moving({0, 0, 0}, {1, 0, 0}), {0, 0, 0}, {1, 0, 0}, 1},
      {"inside a sphere", {sphere}, moving({0.5f, 0, 0}, {-1, 3, 0}), {1, 0, 0}, {0, 3, 0}, 1},
      {"inside a box, nearest face x", {box}, moving({0.9f, 0, 0}, {-1, 0, 0}), {1, 0, 0}, {1, 0, 0}, 1},
      {"inside a box, nearest face -z, reflected", {box}, moving({0, 0, -2.5f}, {0, 0, 2}), {0, 0, -3}, {0, 0, -2}, 1},
      {"inside a box, leaving by -z", {box}, moving({0, 0, -2.5f}, {1, 0, -2}), {0, 0, -3}, {1, 0, -2}, 1},
      {"a box's centre ties to +x", {cube}, moving({0, 0, 0}, {0, 0, 0}), {1, 0, 0}, {0, 0, 0}, 1},
      {"outside a box", {box}, moving({1.5f, 0, 0}, {-1, 0, 0}), {1.5f, 0, 0}, {-1, 0, 0}, 1},
      {"beside a capsule", {capsule}, moving({0.2f, 1, 0}, {-1, 0, 0}), {0.5f, 1, 0}, {0, 0, 0}, 1},
      {"on a capsule's axis", {capsule}, moving({0, 1, 0}, {0, 0, 0}), {0.5f, 1, 0}, {0, 0, 0}, 1},
      {"past a capsule's end", {capsule}, moving({0, 2.3f, 0}, {0, -1, 0}), {0, 2.5f, 0}, {0, 0, 0}, 1},
      {"dead particles are left", {plane(0)}, moving({0, -0.5f, 0}, {0, -2, 0}, 0.0f), {0, -0.5f, 0}, {0, -2, 0}, 0},
  };
  for (const auto& c : cases) {
    std::vector<Particle> particles{c.in};
    apply_particle_modules(std::vector{colliders_module(c.colliders)}, particles, 0.1f);
    EXPECT_EQ(particles[0].position, c.position) << c.name;
    EXPECT_EQ(particles[0].velocity, c.velocity) << c.name;
    // Compared exactly, since a kill has to leave 0 and not merely a small life.
    EXPECT_EQ(particles[0].life, c.life) << c.name;
  }
}

TEST(KillRegions, FirstContainingBoxDecides) {
  // The small box lies wholly inside the large one, so at the origin both contain the particle and
  // just their order decides.
  const KillBox keep{{-1, -1, -1}, {1, 1, 1}, false};
  const KillBox kill{{-2, -2, -2}, {2, 2, 2}, true};
  const struct {
    const char* name;
    std::vector<KillBox> boxes;
    Vec3 position;
    bool survives;
  } cases[] = {
      {"protected by the first", {keep, kill}, {0, 0, 0}, true},
      {"killed by the first", {kill, keep}, {0, 0, 0}, false},
      {"outside the first, inside the second", {keep, kill}, {1.5f, 0, 0}, false},
      {"on the bound counts as inside", {kill}, {2, 2, -2}, false},
      {"outside every box", {kill}, {2.5f, 0, 0}, true},
  };
  for (const auto& c : cases) {
    // The boxes signal a kill through the life alone. The particle stays in the list, so indexing
    // it here is valid.
    std::vector<Particle> particles{moving(c.position, {})};
    apply_particle_modules(std::vector{kill_boxes_module(c.boxes)}, particles, 0.1f);
    EXPECT_EQ(particles[0].life > 0, c.survives) << c.name;
  }
  std::vector<Particle> particles{moving({0, 0, 0}, {1, 0, 0})};
  // A particle killed by one module is not seen by the next.
  apply_particle_modules(
      std::vector{params(ModuleKind::KillSphere, {0, 0, 0, 0.5f}), params(ModuleKind::Impulse, {1, 0, 0, 5})},
      particles, 0.1f);
  EXPECT_EQ(particles[0].life, 0.0f);
  // The impulse would have changed this velocity, so an unchanged one shows that the second module
  // skipped the particle.
  EXPECT_EQ(particles[0].velocity, (Vec3{1, 0, 0}));
}

TEST(LimitSpeed, ClampsOrDampsTowardsTheLimit) {
  // Not a number is expected to act like no damping at all, a hard clamp, and must not spread into
  // the velocity.
  const float kNoDamping = std::numeric_limits<float>::quiet_NaN();
  const struct {
    // Damping is the share of the excess to take away: at 0.5 a speed of 4 over a limit of 2 loses
    // half of 2 and becomes 3. The value 0 is the exception. It clamps fully, as 1 does, and does
    // not leave the speed alone.
    float limit, damping;
    Vec3 velocity, expected;
  } cases[] = {
      {2, 0, {4, 0, 0}, {2, 0, 0}},    {2, 1, {4, 0, 0}, {2, 0, 0}}, {2, 0.5f, {4, 0, 0}, {3, 0, 0}},  // scaled by 0.75
      {2, 0, {0, -6, 0}, {0, -2, 0}},  {2, 1, {0, 0, 8}, {0, 0, 2}}, {2, kNoDamping, {4, 0, 0}, {2, 0, 0}},
      {2, 0.5f, {1, 0, 0}, {1, 0, 0}},  // below the limit
      {-1, 0, {1, 0, 0}, {0, 0, 0}},    // a negative limit stops
  };
  for (const auto& c : cases) {
    std::vector<Particle> particles{moving({}, c.velocity)};
    apply_particle_modules(std::vector{params(ModuleKind::LimitSpeed, {c.limit, c.damping})}, particles, 0.1f);
    EXPECT_EQ(particles[0].velocity, c.expected) << c.limit << " " << c.damping;
  }
}

TEST(SpriteFrames, StepOverLifeOrByFrameRate) {
  // The frame is the life fraction times 4, rounded down: 0.74 gives 2.96 and so frame 2. At the
  // very end 4 would be out of range, and the last frame, 3, is kept.
  const ParticleModule over_life = sprite_frames_module(2, 2, 4, 0.0f, true);
  const struct { float t, frame; } over[] = {{0, 0}, {0.2f, 0}, {0.3f, 1}, {0.5f, 2}, {0.74f, 2}, {0.8f, 3}, {1, 3}};
  for (const auto& c : over) {
    std::vector<Particle> particles{moving({}, {}, 1.0f - c.t, 1.0f)};
    // A life of 0 would make the particle dead and skipped. This rest is small enough that the
    // fraction still rounds to 1 in float.
    if (c.t == 1.0f) particles[0].life = 1e-9f;  // still live, at the end of life
    apply_particle_modules(std::vector{over_life}, particles, 0.1f);
    EXPECT_EQ(particles[0].custom.x, c.frame) << c.t;
  }
  // Ten frames a second, repeating after 4. At an age of 0.5 s frame 5 wraps to 1, and at 0.75 s
  // frame 7 wraps to 3.
  const ParticleModule by_rate = sprite_frames_module(1, 1, 4, 10.0f, false);
  const struct { float age, frame; } rated[] = {{0, 0}, {0.05f, 0}, {0.15f, 1}, {0.5f, 1}, {0.75f, 3}};
  for (const auto& c : rated) {
    // Age is the lifetime minus the life left, so a lifetime of 2 leaves room for the ages in the
    // table.
    std::vector<Particle> particles{moving({}, {}, 2.0f - c.age, 2.0f)};
    apply_particle_modules(std::vector{by_rate}, particles, 0.1f);
    EXPECT_EQ(particles[0].custom.x, c.frame) << c.age;
  }
  // The first sprite module in the list decides and the impulse before it is passed over. A zero
  // column count is raised to 1.
  EXPECT_EQ(sprite_sheet_of(std::vector{params(ModuleKind::Impulse, {}), sprite_frames_module(0, 3, 1, 1, false),
                                        sprite_frames_module(5, 5, 1, 1, false)}),
            (SpriteSheet{1, 3}));
  // Without a sprite module the sheet is a single cell.
  EXPECT_EQ(sprite_sheet_of({}), (SpriteSheet{1, 1}));
}

TEST(CustomVector, TheLastWriterOfXWins) {
  // Writes x alone, so y, z and w keep what an earlier module put there. The two other modules
  // write all four values and so erase a frame stored before them.
  const ParticleModule frames = sprite_frames_module(1, 1, 4, 0.0f, true);
  const ParticleModule align = params(ModuleKind::AlignToVelocity, {1.0f});
  // The axis is normalised from (2, 0, 0) to (1, 0, 0), and w becomes 3 × 0.1 = 0.3, the rate
  // times the step.
  const ParticleModule spin = params(ModuleKind::SpinAxis, {2, 0, 0, 3});
  const Particle start = moving({}, {0, 0, 3}, 0.2f, 1.0f);  // t = 0.8: frame 3
  const struct {
    const char* name;
    std::vector<ParticleModule> modules;
    ParticleCustom expected;
  } cases[] = {
      {"align last", {frames, align}, {0, 0, 1, 1}},
      {"frames after align", {align, frames}, {3, 0, 1, 1}},
      {"spin last", {frames, spin}, {1, 0, 0, 0.3f}},
      {"frames after spin", {spin, frames}, {3, 0, 0, 0.3f}},
  };
  for (const auto& c : cases) {
    std::vector<Particle> particles{start};
    apply_particle_modules(c.modules, particles, 0.1f);
    EXPECT_EQ(particles[0].custom, c.expected) << c.name;
  }
}

TEST(Jitter, MovesByTheSameOffsetEveryStep) {
  std::vector<Particle> particles = a_few_particles();
  const std::vector modules{jitter_module({0.1f, 0.2f, 0.3f}, 99)};
  const std::vector<Particle> p0 = particles;
  apply_particle_modules(modules, particles, 0.1f);
  const std::vector<Particle> p1 = particles;
  // The step is five times longer here but the same offset is expected, so jitter is a move per
  // call and not per second.
  apply_particle_modules(modules, particles, 0.5f);
  for (std::size_t i = 0; i < particles.size(); ++i) {
    const auto index = static_cast<std::uint32_t>(i);
    // The offset comes from the seed 99 and the particle's place in the list, not from its key. A
    // particle that changes place gets another offset.
    const float dx = signed_of(hash_chain(99, index, {0u})) * 0.1f;
    EXPECT_EQ(p1[i].position.x, p0[i].position.x + dx) << i;
    // Measured from the result of the first call, so the offset adds up over the calls and is not
    // taken from a fixed origin.
    EXPECT_EQ(particles[i].position.x, p1[i].position.x + dx) << i;
  }
  EXPECT_NE(p1[0].position.x - p0[0].position.x, p1[1].position.x - p0[1].position.x);
}

TEST(Forces, AccumulateInListOrderAndNeverMoveTheParticle) {
  const ParticleForce uniform{ForceKind::Uniform, {0, 10, 0, 0, 0, 0, 0, 0}};
  // With a step of 0.1 this leaves 1 - 1 × 0.1 = 0.9 of the velocity. After the uniform force has
  // given 10 × 0.1 = 1 the result is 0.9; before it there is nothing to damp.
  const ParticleForce drag{ForceKind::Drag, {1, 0, 0, 0, 0, 0, 0, 0}};
  // A particle at distance 1 gets a pull of 1 / 1.001 towards the centre: the small term in the
  // divisor weakens it slightly.
  const ParticleForce attractor{ForceKind::Attractor, {0, 0, 0, 1, 0, 0, 0, 0}};
  const struct {
    const char* name;
    std::vector<ParticleForce> forces;
    float dt;
    Vec3 velocity;
  } cases[] = {
      {"drag damps what uniform raised", {uniform, drag}, 0.1f, {0, 0.9f, 0}},
      {"drag before uniform has nothing to damp", {drag, uniform}, 0.1f, {0, 1, 0}},
      {"a negative step adds nothing", {uniform, drag}, -0.1f, {0, 0, 0}},
      {"attractor pulls softly", {attractor}, 1.0f, {-1.0f / 1.001f, 0, 0}},
  };
  for (const auto& c : cases) {
    std::vector<Particle> particles{moving({1, 0, 0}, {0, 0, 0})};
    apply_particle_modules(std::vector{forces_module(c.forces)}, particles, c.dt);
    // Compared within a few units of float rounding, because the products with 0.1 are not exact.
    EXPECT_FLOAT_EQ(particles[0].velocity.x, c.velocity.x) << c.name;
    EXPECT_FLOAT_EQ(particles[0].velocity.y, c.velocity.y) << c.name;
    EXPECT_EQ(particles[0].position, (Vec3{1, 0, 0})) << c.name;
  }
}

TEST(Forces, SingleForceModulesMatchTheirListForm) {
  const struct {
    ModuleKind module;
    ForceKind force;
  } kinds[] = {
      {ModuleKind::NoiseForce, ForceKind::Noise},
      {ModuleKind::DragForce, ForceKind::Drag},
      {ModuleKind::FractalNoiseForce, ForceKind::FractalNoise},
      {ModuleKind::VortexAxisForce, ForceKind::VortexAxis},
      {ModuleKind::SpringForce, ForceKind::AnchorSpring},
      {ModuleKind::WindZoneForce, ForceKind::WindZone},
      {ModuleKind::UniformForce, ForceKind::Uniform},
      {ModuleKind::AttractorForce, ForceKind::Attractor},
      {ModuleKind::VortexForce, ForceKind::Vortex},
      {ModuleKind::SegmentAttractorForce, ForceKind::SegmentAttractor},
  };
  const std::array<float, 8> f{0.5f, 1.5f, -0.5f, 2.0f, 0.25f, 3.0f, 1.25f, 0.75f};
  std::vector<Particle> reference_start = a_few_particles();
  for (const auto& k : kinds) {
    ParticleForce force{k.force, f};
    // This kind takes its third value as the bits of an integer. The bits of the shared -0.5 would
    // read as more than three billion, so a small number is put in.
    if (k.force == ForceKind::FractalNoise) force.f[2] = std::bit_cast<float>(3u);
    std::vector<Particle> from_list = reference_start, from_module = reference_start;
    apply_particle_modules(std::vector{forces_module({force})}, from_list, 0.1f);
    // Passes the parameters of the force itself, so the replaced third value reaches both forms.
    apply_particle_modules(std::vector{parameter_module(k.module, force.f)}, from_module, 0.1f);
    EXPECT_EQ(from_module, from_list) << static_cast<int>(k.module);
    // Two forms that both did nothing would match as well, so each kind must also change the
    // particles.
    EXPECT_NE(from_module, reference_start) << static_cast<int>(k.module);
  }
}

TEST(Forces, NoiseDependsOnlyOnPosition) {
  const ParticleForce noise{ForceKind::Noise, {2.0f, 1.0f, 0, 0, 0, 0, 0, 0}};
  // The first two share a position but differ in life and in list index, and the third is moved by
  // 0.1 in x.
  std::vector<Particle> a{moving({0.3f, 0.1f, 0.2f}, {}, 0.9f), moving({0.3f, 0.1f, 0.2f}, {}, 0.2f),
                          moving({0.4f, 0.1f, 0.2f}, {})};
  apply_forces(a, std::vector{noise}, 1.0f);
  EXPECT_EQ(a[0].velocity, a[1].velocity);
  EXPECT_NE(a[0].velocity, a[2].velocity);
  for (const Particle& p : a) {
    // The velocity starts at 0 and the step is 1, so this bounds each component of the force
    // itself.
    EXPECT_LE(std::fabs(p.velocity.x), 1.0f);
    EXPECT_LE(std::fabs(p.velocity.y), 1.0f);
    EXPECT_LE(std::fabs(p.velocity.z), 1.0f);
  }
}

TEST(OverLifeModules, ReshapeByTheLifeFraction) {
  const ValueCurve doubling{{0, 1}, {1, 3}};
  const ColorGradient fade{{0, {1, 1, 1, 1}}, {1, {0, 0, 0, 0}}};
  Particle start = moving({}, {}, 0.5f, 1.0f);  // t = 0.5
  // Current and start values differ now, size 1 against 2, so the results show which one a module
  // works from. The curve gives 2 at half of life, and 2 × 2 = 4 is expected. The size lerp gives
  // 2 by itself, without the start size.
  start.start_size = 2.0f;
  // The gradient stands at 0.5 in each channel and multiplies this colour. The colour lerp ignores
  // it and gives plain halves.
  start.start_color = {1, 0.5f, 0.25f, 1};
  const struct {
    const char* name;
    ParticleModule module;
    float size;
    Color color;
  } cases[] = {
      {"size and color over life", size_color_over_life_module(doubling, fade), 4.0f, {0.5f, 0.25f, 0.125f, 0.5f}},
      {"size only", size_color_over_life_module(doubling, std::nullopt), 4.0f, start.color},
      {"size lerp", params(ModuleKind::SizeLerp, {1, 3}), 2.0f, start.color},
      {"color lerp", params(ModuleKind::ColorLerp, {0, 0, 0, 0, 1, 1, 1, 1}), start.size, {0.5f, 0.5f, 0.5f, 0.5f}},
      {"size by distance inside", params(ModuleKind::SizeByDistance, {0, 0, 0, 1, 2, 0, 0.5f}), 2.0f, start.color},
  };
  for (const auto& c : cases) {
    std::vector<Particle> particles{start};
    apply_particle_modules(std::vector{c.module}, particles, 0.1f);
    // Size and colour are checked in each case, so a module meant for one of them must leave the
    // other at its current value.
    EXPECT_EQ(particles[0].size, c.size) << c.name;
    EXPECT_EQ(particles[0].color, c.color) << c.name;
  }
}

}  // namespace
}  // namespace vesk_fx
