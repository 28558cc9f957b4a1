/*
 * Checks spawn_particle and the copying of EmitterSettings. A test starts from
 * default_emitter_settings, changes the few fields it is about, and spawns with a key and a cycle
 * fraction. The key picks the random draws, so two calls with one key differ only through their
 * settings, and loops over keys sample many draws. Expected values come either from random_signed
 * with the same key or from geometric bounds.
 */
#include "framework/fx/spawn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "framework/fx/random_stream.h"

namespace vesk_fx {
namespace {

constexpr float kSpawnNaN = std::numeric_limits<float>::quiet_NaN();

float distance_from(const Particle& p, vesk_math::Vec3 centre) {
  const float dx = p.position.x - centre.x, dy = p.position.y - centre.y, dz = p.position.z - centre.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Stricter than ==: 0.0 and -0.0 count as different, identical NaN bits count as equal, and any
// padding bytes take part too.
bool same_bits(const Particle& a, const Particle& b) { return std::memcmp(&a, &b, sizeof(Particle)) == 0; }

TEST(SpawnParticle, DefaultsStartAtTheOffsetMovingUpAndOutAtTheStartSpeed) {
  EmitterSettings settings = default_emitter_settings();
  settings.offset = {1.0f, -2.0f, 3.0f};
  for (std::uint32_t key : {0u, 1u, 77u, 0xFFFFFFFFu}) {
    const Particle p = spawn_particle(settings, key, 0.3f);
    EXPECT_EQ(p.position, settings.offset) << key;
    // Sideways motion takes channel 0 for x and channel 1 for z, so swapping the channels fails
    // here. Upward speed is exactly the start speed of 2. The sideways parts lie in [-2, 2), so
    // the whole velocity can be longer than 2.
    EXPECT_EQ(p.velocity, (vesk_math::Vec3{2.0f * random_signed(key, 0), 2.0f, 2.0f * random_signed(key, 1)})) << key;
    EXPECT_EQ(p.life, 1.0f);
    EXPECT_EQ(p.lifetime, 1.0f);
    EXPECT_EQ(p.size, 0.1f);
    EXPECT_EQ(p.start_size, 0.1f);
    EXPECT_EQ(p.color, (Color{1, 1, 1, 1}));
    EXPECT_EQ(p.start_color, p.color);
    EXPECT_EQ(p.custom, ParticleCustom{});
    EXPECT_EQ(p.rotation, 0.0f);
  }
}

TEST(SpawnParticle, LifetimeNeverFallsBelowItsFloor) {
  // NaN needs a floor that replaces it: std::max(lifetime, floor) would hand NaN back, because NaN
  // < floor is false.
  for (float lifetime : {0.0f, -1.0f, kSpawnNaN}) {
    EmitterSettings settings = default_emitter_settings();
    settings.start_lifetime = scalar_spec::Constant{lifetime};
    const Particle p = spawn_particle(settings, 5, 0.0f);
    EXPECT_EQ(p.life, 1e-4f) << lifetime;
    EXPECT_EQ(p.lifetime, 1e-4f) << lifetime;
  }
}

TEST(SpawnParticle, OrientationIsNormalisedAndIdentityRotatesNothing) {
  EmitterSettings plain = default_emitter_settings();
  // The three extents differ, so mixed-up axes would show, and the final 0.5 adds sideways spread,
  // so velocities vary by key as well.
  plain.shape = {ShapeKind::Box, false, 1.0f, 2.0f, 3.0f, 0.5f};
  const struct {
    vesk_math::Quat q;
    bool rotates;
  } cases[] = {
      {{0, 0, 0, 1}, false},
      {{0, 0, 0, 2}, false},
      {{0, 0, 0.70710678f, 0.70710678f}, true},  // a quarter turn about +Z
  };
  for (const auto& c : cases) {
    EmitterSettings turned = plain;
    turned.orientation = c.q;
    for (std::uint32_t key = 0; key < 20; ++key) {
      const Particle a = spawn_particle(plain, key, 0.0f);
      const Particle b = spawn_particle(turned, key, 0.0f);
      if (!c.rotates) {
        // Exact equality, not a tolerance: an orientation that does not rotate may not even add
        // rounding error.
        EXPECT_EQ(a, b) << key;
        continue;
      }
      // (x, y, z) → (−y, x, z)
      EXPECT_NEAR(b.position.x, -a.position.y, 1e-5f);
      // A particle at (0.5, -1.5, z) must land at (1.5, 0.5, z), and the upward speed of 2 becomes
      // -2 along x.
      EXPECT_NEAR(b.position.y, a.position.x, 1e-5f);
      EXPECT_NEAR(b.velocity.x, -a.velocity.y, 1e-5f);
      EXPECT_NEAR(b.velocity.y, a.velocity.x, 1e-5f);
      EXPECT_NEAR(b.velocity.z, a.velocity.z, 1e-5f);
    }
  }
}

// NaN compares unequal to everything, so the orientation may not pass for the identity and be
// skipped. The NaN has to reach the velocity, and isnan is needed because NaN never equals itself.
TEST(SpawnParticle, ANaNOrientationCountsAsARotation) {
  EmitterSettings s = default_emitter_settings();
  s.orientation = {std::numeric_limits<float>::quiet_NaN(), 0, 0, 1};
  const Particle p = spawn_particle(s, 3, 0.0f);
  EXPECT_TRUE(std::isnan(p.velocity.y));
}

TEST(SpawnParticle, AnUnknownShapeEmitsAsAPoint) {
  EmitterSettings point = default_emitter_settings();
  EmitterSettings unknown = point;
  // Every size is 5 and surface is set, so equality with the point shape shows that none of these
  // values influenced the particle.
  unknown.shape = {static_cast<ShapeKind>(42), true, 5, 5, 5, 5};
  for (std::uint32_t key = 0; key < 10; ++key)
    EXPECT_EQ(spawn_particle(unknown, key, 0), spawn_particle(point, key, 0));
}

// Distances are measured from the origin, which relies on the default offset being zero. Each
// shape assignment replaces all the shape's fields, so nothing carries over from the previous
// case.
TEST(SpawnParticle, ShapesPlaceParticlesWithinTheirBounds) {
  const vesk_math::Vec3 origin{0, 0, 0};
  for (std::uint32_t key = 0; key < 500; ++key) {
    EmitterSettings s = default_emitter_settings();
    s.shape = {ShapeKind::Sphere, true, 2.5f, 0, 0, 0};
    EXPECT_NEAR(distance_from(spawn_particle(s, key, 0), origin), 2.5f, 1e-5f) << key;
    s.shape.surface = false;
    EXPECT_LT(distance_from(spawn_particle(s, key, 0), origin), 2.5f) << key;

    s.shape = {ShapeKind::Hemisphere, true, 1.0f, 0, 0, 0};
    EXPECT_GE(spawn_particle(s, key, 0).position.y, 0.0f) << key;

    // The circle puts particles on its rim even with surface false, unlike the sphere above, which
    // fills its inside.
    s.shape = {ShapeKind::Circle, false, 3.0f, 0, 0, 0};
    EXPECT_NEAR(distance_from(spawn_particle(s, key, 0), origin), 3.0f, 1e-4f) << key;

    s.shape = {ShapeKind::Line, false, 4.0f, 0, 0, 0};
    const Particle line = spawn_particle(s, key, 0);
    EXPECT_EQ(line.velocity, (vesk_math::Vec3{0.0f, 2.0f, 0.0f})) << key;
    EXPECT_LE(std::fabs(line.position.x), 4.0f);
    EXPECT_EQ(line.position.y, 0.0f);

    s.shape = {ShapeKind::Arc, true, 2.0f, 1.0f, 0, 0};
    const Particle arc = spawn_particle(s, key, 0);
    EXPECT_NEAR(distance_from(arc, origin), 2.0f, 1e-5f);
    // The arc's angle runs from +x towards -z, hence the negated z. At the full angle of 1 radian
    // and radius 2 the particle sits near x = 1.08, z = -1.68.
    const float angle = std::atan2(-arc.position.z, arc.position.x);
    EXPECT_TRUE(angle >= -1e-6f && angle <= 1.0f + 1e-6f) << angle;

    // Radius 2 with a thickness radius of 0.5 allows distances from 2 - 0.5 to 2 + 0.5.
    s.shape = {ShapeKind::Ring, false, 2.0f, 0.5f, 0, 0};
    const float ring = distance_from(spawn_particle(s, key, 0), origin);
    EXPECT_TRUE(ring >= 1.5f - 1e-5f && ring <= 2.5f + 1e-5f) << ring;

    s.shape = {ShapeKind::Cone, false, 0.3f, 1.0f, 0, 0};
    const Particle cone = spawn_particle(s, key, 0);
    EXPECT_LE(distance_from(cone, origin), 1.0f + 1e-5f);
    // A velocity of length 2 tilted by 0.3 radians keeps an upward part of about 1.911.
    EXPECT_GE(cone.velocity.y, 2.0f * std::cos(0.3f) - 1e-5f);  // tilted at most the half-angle

    s.shape = {ShapeKind::Box, false, 1.0f, 2.0f, 3.0f, 0.0f};
    const Particle box = spawn_particle(s, key, 0);
    // The box sizes are half extents: the box is 2 wide, 4 high and 6 deep.
    EXPECT_TRUE(std::fabs(box.position.x) <= 1 && std::fabs(box.position.y) <= 2 && std::fabs(box.position.z) <= 3);
    EXPECT_EQ(box.velocity, (vesk_math::Vec3{0.0f, 2.0f, 0.0f}));  // no sideways spread
  }
}

TEST(SpawnParticle, EqualArgumentsGiveIdenticalParticles) {
  EmitterSettings s = default_emitter_settings();
  s.start_speed = scalar_spec::RandomBetween{1.0f, 5.0f};
  s.start_lifetime = scalar_spec::Curve{{{0.0f, 1.0f}, {1.0f, 3.0f}}};
  s.start_color = color_spec::RandomFromGradient{{{0.0f, {1, 0, 0, 1}}, {1.0f, {0, 0, 1, 0}}}};
  s.start_rotation = scalar_spec::RandomBetween{-3.0f, 3.0f};
  // Not of unit length (the squares sum to 0.95), so normalisation is covered by the bit
  // comparison too.
  s.orientation = {0.1f, 0.2f, 0.3f, 0.9f};
  for (ShapeKind kind : {ShapeKind::Point, ShapeKind::Circle, ShapeKind::Cone, ShapeKind::Box, ShapeKind::Ring,
                         ShapeKind::Sphere, ShapeKind::Hemisphere, ShapeKind::Arc, ShapeKind::Line}) {
    s.shape = {kind, false, 1.0f, 0.5f, 0.25f, 0.1f};
    for (std::uint32_t key = 0; key < 50; ++key) {
      const Particle a = spawn_particle(s, key, 0.4f);
      // Spawning from a temporary copy shows that the result depends on the settings' values, not
      // on which object holds them.
      const Particle b = spawn_particle(EmitterSettings(s), key, 0.4f);
      EXPECT_TRUE(same_bits(a, b)) << static_cast<int>(kind) << " " << key;
    }
    // Different keys draw different values.
    EXPECT_NE(spawn_particle(s, 1, 0.4f).velocity, spawn_particle(s, 2, 0.4f).velocity);
  }
}

TEST(EmitterSettings, CopiesDeeplyWithTheChild) {
  EmitterSettings child = default_emitter_settings();
  child.rate = 3.0f;
  child.start_lifetime = scalar_spec::Curve{{{0.0f, 2.0f}}};
  EmitterSettings parent = default_emitter_settings();
  parent.bursts = {{0.5f, 1, 2}};
  parent.child = ClonedBox<EmitterSettings>(child);
  EmitterSettings copy = parent;
  EXPECT_EQ(copy, parent);
  // Stops the test before the lines below dereference an empty box.
  ASSERT_TRUE(copy.child);
  // The children live at different addresses although the parents compared equal, so equality
  // looks at the child's value and not at its pointer.
  EXPECT_NE(&*copy.child, &*parent.child);
  copy.child->rate = 9.0f;
  EXPECT_EQ(parent.child->rate, 3.0f);
  EXPECT_NE(copy, parent);
  EXPECT_EQ(default_emitter_settings(), EmitterSettings{});
}

}  // namespace
}  // namespace vesk_fx
