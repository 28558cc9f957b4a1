/*
 * Checks that an effect replayed to a given time from a bounded window equals, bit for bit, the
 * one simulated from its start. busy_effect supplies a definition whose particles do not depend on
 * what happened before the window, simulate_from_start is the slow reference, and same_bits
 * compares the two lists. Other tests pin down the step numbers of the window, the lifetime bound
 * that sizes it, extreme times and lifetimes, and the independence of a copied definition.
 */
#include "framework/fx/effect_replay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "framework/fx/emitter.h"
#include "framework/testing/limited_child.h"

namespace vesk_fx {
namespace {

constexpr float kReplayInf = std::numeric_limits<float>::infinity();
constexpr float kReplayNaN = std::numeric_limits<float>::quiet_NaN();

// Comparing bytes tells −0 from 0 and accepts NaNs with equal bits, neither of which a float ==
// would do. The empty check comes first because data() of an empty vector may be null.
bool same_bits(const std::vector<Particle>& a, const std::vector<Particle>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Particle)) == 0);
}

// Rate spawns, forces and colliders, a size curve; no death bursts and no jitter, whose keys and
// list indices depend on what happened before the window.
ParticleEffectDefinition busy_effect() {
  ParticleEffectDefinition d;
  d.emitter.rate = 30.0f;
  // The upper bound 1.5 is also the lifetime MatchesTheEffectSimulatedFromItsStart passes to
  // replay_window; change the two together.
  d.emitter.start_lifetime = scalar_spec::RandomBetween{0.5f, 1.5f};
  d.emitter.start_speed = scalar_spec::Curve{{{0.0f, 1.0f}, {1.0f, 3.0f}}};
  d.emitter.duration = 2.5f;
  d.emitter.bursts = {{0.5f, 3, 8}};
  d.emitter.shape = {ShapeKind::Sphere, false, 0.5f, 0, 0, 0};
  d.emitter.drag = 0.3f;
  d.emitter.end_color = Color{1, 0, 0, 0};
  d.emitter.end_size_scale = 2.0f;
  d.modules = {
      forces_module({{ForceKind::Uniform, {0.5f, 0, 0, 0, 0, 0, 0, 0}},
                     {ForceKind::Noise, {1.5f, 2.0f, 0, 0, 0, 0, 0, 0}},
                     {ForceKind::Vortex, {0, 0, 0, 1.0f, 0, 0, 0, 0}}}),
      colliders_module({{ColliderShape::Plane, false, {0, 1, 0, -0.4f, 0.3f, 0, 0, 0}},
                        {ColliderShape::Sphere, true, {1, 0.5f, 0, 0.2f, 0, 0, 0, 0}}}),
      sprite_frames_module(4, 4, 16, 0.0f, true),
  };
  d.size_over_life = ValueCurve{{0.0f, 1.0f}, {1.0f, 0.2f}};
  d.max_particles = 500;
  return d;
}

// The same effect simulated from its start, on the same 1/60 s grid.
std::vector<Particle> simulate_from_start(const ParticleEffectDefinition& d, float time) {
  Emitter emitter = make_emitter(d.emitter, d.max_particles);
  std::vector<ParticleModule> modules = d.modules;
  // The size curve goes in front of the other modules, the same place
  // TheSizeCurveRunsAsALeadingModule expects the replay to give it.
  if (d.size_over_life) modules.insert(modules.begin(), size_color_over_life_module(d.size_over_life, std::nullopt));
  const auto steps = static_cast<std::uint64_t>(std::floor(time / kReplayStep));
  for (std::uint64_t s = 1; s <= steps; ++s) {
    // Each step aims at an absolute grid time instead of adding a fixed dt, so rounding does not
    // build up over the steps. A different formula here could change the last bits of dt and break
    // the bitwise comparison.
    const float dt = static_cast<float>(s) * kReplayStep - emitter.time;
    update_emitter(emitter, dt);
    apply_particle_modules(modules, emitter.particles, dt);
  }
  // The rest after the last whole step: 12.345 s is 740 steps of 1/60 s and then about 0.012 s.
  if (time - emitter.time > 0.0f) {
    const float dt = time - emitter.time;
    update_emitter(emitter, dt);
    apply_particle_modules(modules, emitter.particles, dt);
  }
  return emitter.particles;
}

TEST(ReplayEffect, RepeatsBitForBitAndIgnoresTheSeed) {
  const ParticleEffectDefinition d = busy_effect();
  ParticleEffectDefinition reseeded = d;
  reseeded.seed = 12345;
  for (float time : {0.0f, 0.01f, 1.0f, 7.77f, 100.0f}) {
    const std::vector<Particle> first = replay_effect(d, time);
    EXPECT_TRUE(same_bits(first, replay_effect(d, time))) << time;
    EXPECT_TRUE(same_bits(first, replay_effect(reseeded, time))) << time;
    // Two empty lists would compare equal and prove nothing, so the later times must also have
    // particles.
    if (time > 1.0f) {
      EXPECT_FALSE(first.empty()) << time;
    }
  }
}

TEST(ReplayEffect, MatchesTheEffectSimulatedFromItsStart) {
  const ParticleEffectDefinition d = busy_effect();
  // The window is 2 × 1.5 + 1/60 s: every time here starts the replay after 0.
  for (float time : {3.1f, 5.0f, 7.3f, 12.345f, 20.0f}) {
    const ReplayWindow window = replay_window(1.5f, time);
    // A window starting at step 0 would make the replay a simulation from the start as well, and
    // the comparison below would show nothing about skipping time.
    ASSERT_GT(window.first_step, 0u) << time;
    const std::vector<Particle> replayed = replay_effect(d, time);
    const std::vector<Particle> simulated = simulate_from_start(d, time);
    EXPECT_FALSE(replayed.empty()) << time;
    EXPECT_TRUE(same_bits(replayed, simulated)) << time << ": " << replayed.size() << " against " << simulated.size();
  }
}

TEST(ReplayEffect, TheSizeCurveRunsAsALeadingModule) {
  ParticleEffectDefinition with_curve = busy_effect();
  ParticleEffectDefinition as_module = with_curve;
  as_module.modules.insert(as_module.modules.begin(),
                           size_color_over_life_module(with_curve.size_over_life, std::nullopt));
  // Without the reset the curve would be present twice in as_module, as the field and as the
  // inserted module.
  as_module.size_over_life.reset();
  EXPECT_TRUE(same_bits(replay_effect(with_curve, 4.2f), replay_effect(as_module, 4.2f)));
}

TEST(ReplayWindow, CoversTwoLifetimesAndAStepUpToTheBound) {
  // The expected last steps are one below time × 60: 0.5 s gives 29 and 100 s gives 5999. The old
  // effect spans 5999 − 5878 = 121 steps, which is 2 × 1 s plus one step. Both rows past the bound
  // span 1200 steps however long the lifetime, and a NaN lifetime leaves first and last equal.
  const struct {
    const char* name;
    float lifetime, time;
    std::uint64_t first, last;
  } cases[] = {
      {"young effect", 1.0f, 0.5f, 0, 29},
      {"negative time", 1.0f, -4.0f, 0, 0},
      {"NaN time", 1.0f, kReplayNaN, 0, 0},
      {"NaN lifetime", kReplayNaN, 10.0f, 599, 599},
      {"old effect", 1.0f, 100.0f, 5878, 5999},
      {"lifetime past the bound", 1e9f, 3600.0f, 214799, 215999},
      {"infinite lifetime", kReplayInf, 3600.0f, 214799, 215999},
  };
  for (const auto& c : cases) {
    const ReplayWindow w = replay_window(c.lifetime, c.time);
    EXPECT_EQ(w.first_step, c.first) << c.name;
    EXPECT_EQ(w.last_step, c.last) << c.name;
    // Exact equality is intended: the start must be the very float that the grid product gives,
    // since the step lengths are differences from it.
    EXPECT_EQ(w.start_time, static_cast<float>(c.first) * kReplayStep) << c.name;
    EXPECT_LE(w.last_step - w.first_step, kMaxReplaySteps) << c.name;
  }
  // At these sizes the exact step numbers are not checked, only that the window stays within its
  // limit.
  for (float time : {1e6f, 1e12f, 1e20f, 3.4e38f, kReplayInf}) {
    const ReplayWindow w = replay_window(kReplayInf, time);
    EXPECT_LE(w.last_step - w.first_step, kMaxReplaySteps) << time;
  }
}

TEST(LifetimeUpperBound, TakesTheLargestValueTheSettingCanGive) {
  // The cases fix the edges of the rule: a NaN key is passed over, an empty curve yields the
  // lowest float, the order of random bounds does not matter, and the keys of both curves count.
  const struct {
    const char* name;
    ScalarSpec spec;
    float expected;
  } cases[] = {
      {"constant", scalar_spec::Constant{3.0f}, 3.0f},
      {"curve", scalar_spec::Curve{{{0, 1}, {0.5f, kReplayNaN}, {1, 4}}}, 4.0f},
      {"empty curve", scalar_spec::Curve{}, std::numeric_limits<float>::lowest()},
      {"reversed bounds", scalar_spec::RandomBetween{5.0f, 2.0f}, 5.0f},
      {"two curves", scalar_spec::RandomBetweenCurves{{{0, 1}}, {{0, 2}, {1, 6}}}, 6.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(lifetime_upper_bound(c.spec), c.expected) << c.name;
}

// Particles moving straight up at 1 unit/s show their age as their height.
TEST(ReplayEffect, ALifetimePastTheBoundReplaysOnlyTheBoundedWindow) {
  ParticleEffectDefinition d;
  d.emitter.start_lifetime = scalar_spec::Constant{1e9f};
  d.emitter.start_speed = scalar_spec::Constant{1.0f};
  // Half length 0 puts every particle at the origin, so height comes from movement alone.
  d.emitter.shape = {ShapeKind::Line, false, 0.0f, 0, 0, 0};
  d.emitter.gravity = {0, 0, 0};
  d.emitter.rate = 20.0f;
  // Large enough that the cap does not decide the count checked below.
  d.max_particles = 100000;
  const std::vector<Particle> particles = replay_effect(d, 3600.0f);
  const float window = 2.0f * kMaxReplayLifetime + kReplayStep;
  // No particle reaches the end of a 1e9 s lifetime, so the count is the rate times the window
  // length, give or take 2 at the ends.
  EXPECT_NEAR(static_cast<float>(particles.size()), window * 20.0f, 2.0f);
  float oldest = 0.0f;
  for (const Particle& p : particles) oldest = std::fmax(oldest, p.position.y);
  // The upper limit shows that the replay reaches no further back than the window, the lower one
  // that it does not start late.
  EXPECT_LE(oldest, window + kReplayStep);
  EXPECT_GE(oldest, window - 2.0f * kReplayStep);
}

TEST(ReplayEffect, HostileTimesAndLifetimesFinishBounded) {
  const auto replays_within_bounds = [](float lifetime, float time) {
    // Captured by value, because the returned closure runs after this call and its parameters are
    // gone.
    return [=] {
      ParticleEffectDefinition d;
      d.emitter.start_lifetime = scalar_spec::Curve{{{0.0f, 1.0f}, {1.0f, lifetime}}};
      d.emitter.rate = 50.0f;
      d.max_particles = 10000;
      const std::vector<Particle> particles = replay_effect(d, time);
      return particles.size() <= 10000;
    };
  };
  // 1e20 s is about 6e21 steps, more than a 64-bit counter holds. Near 1e9 s neighbouring floats
  // are 64 apart, so adding 1/60 s leaves the time unchanged.
  const vesk_testing::LimitedCase cases[] = {
      {"infinite time", replays_within_bounds(2.0f, kReplayInf)},
      {"the largest float time", replays_within_bounds(2.0f, 3.4e38f)},
      {"a time past the step counter", replays_within_bounds(2.0f, 1e20f)},
      {"a time where float steps blur", replays_within_bounds(2.0f, 1e9f)},
      {"an infinite lifetime key an hour in", replays_within_bounds(kReplayInf, 3600.0f)},
      {"a huge lifetime, a huge time", replays_within_bounds(1e30f, 1e15f)},
  };
  vesk_testing::expect_each_within_limits(20, std::uint64_t{1} << 31, cases);
}

TEST(ParticleEffectDefinition, CopiesDeeply) {
  ParticleEffectDefinition d = busy_effect();
  d.first_text = "sparks";
  d.emitter.child = ClonedBox<EmitterSettings>(default_emitter_settings());
  ParticleEffectDefinition copy = d;
  // Equality is checked before the edits, so the later differences can only come from them.
  EXPECT_EQ(copy, d);
  copy.emitter.child->rate = 1.0f;
  // Module 0 is the forces module of busy_effect, with 0.5 in this slot; std::get throws if
  // another payload type moves to the front.
  std::get<std::vector<ParticleForce>>(copy.modules[0].payload)[0].f[0] = 9.0f;
  EXPECT_EQ(d.emitter.child->rate, 20.0f);
  EXPECT_EQ(std::get<std::vector<ParticleForce>>(d.modules[0].payload)[0].f[0], 0.5f);
}

}  // namespace
}  // namespace vesk_fx
