/*
 * Checks single updates of the emitter against particles built by hand from spawn_particle and
 * step_particle. A test sets up settings, may set the clock, the key counter or the particles
 * directly, runs update_emitter and compares the list, the death events and the next key. The
 * expected side repeats the order the update must keep: spawn from key and cycle fraction, then
 * age by the rest of the step. Most comparisons are exact, so the expected values have to be
 * computed with the same float operations. The last test covers step_particle and the drag factor
 * on their own.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "framework/fx/emitter.h"
#include "framework/fx/random_stream.h"
#include "framework/fx/spawn.h"

namespace vesk_fx {
namespace {

// A newborn as the update should make it: spawned from its key and fraction, then aged and moved
// by what was left of the step.
Particle newborn(const EmitterSettings& s, std::uint32_t key, float fraction, float age, float drag_factor) {
  Particle p = spawn_particle(s, key, fraction);
  // A case that asks for a particle which would have died within the step fails here, instead of
  // comparing against a dead one.
  EXPECT_TRUE(step_particle(p, age, s.gravity, drag_factor, s.end_color, s.end_size_scale));
  return p;
}

// One expected birth. The fraction is the place within the cycle and stays 0 without a duration,
// so the birth time is kept apart from it and is used for the age.
struct Born {
  std::uint32_t key;
  float fraction;
  float born_at;  // emitter clock
};

// The longest step in the table below is 10 s. With lives of 100 s nothing dies in it, so the list
// shows each birth and death_events stays empty.
EmitterSettings long_lived() {
  EmitterSettings s = default_emitter_settings();
  s.start_lifetime = scalar_spec::Constant{100.0f};
  return s;
}

TEST(UpdateEmitter, SpawnsAtTheTimesAndKeysTheClockGives) {
  EmitterSettings rate10 = long_lived();
  rate10.rate = 10.0f;
  EmitterSettings delayed = rate10;
  // The first spawn comes one interval after the delay: 1.0 + 0.1 = 1.1 s.
  delayed.start_delay = 1.0f;
  EmitterSettings burst5 = long_lived();
  burst5.rate = 0.0f;
  burst5.duration = 2.0f;
  burst5.bursts = {{0.0f, 5, 5}};
  EmitterSettings mixed = long_lived();
  mixed.rate = 4.0f;
  mixed.duration = 1.0f;
  // The burst takes number 0 of the cycle and the rate spawns at 0.25, 0.5 and 0.75 s take 1, 2
  // and 3. Sorting by time then puts number 1 ahead of number 0, so keys do not follow list order.
  mixed.bursts = {{0.5f, 1, 1}};
  EmitterSettings reversed_counts = burst5;
  reversed_counts.bursts = {{0.0f, 5, 2}};
  EmitterSettings late_burst = burst5;
  // The burst time lies past the cycle of 2 s. Five cycles in a step of 10 s must leave it unfired
  // instead of carrying it into the next cycle.
  late_burst.bursts = {{3.0f, 4, 4}};
  EmitterSettings once = rate10;
  // Ten a second for 2 s gives 20 spawns, from 0.1 s up to 2.0 s. The last, number 19, has
  // fraction 1.0 and falls in the step from 1.95 to 2.05 s.
  once.duration = 2.0f;
  once.looping = false;

  // The five keys of a burst that is first in its cycle: the hash of the cycle index and the
  // numbers 0 to 4. The same burst gets other keys in the next cycle.
  const auto cycle_keys = [](std::uint32_t cycle, float fraction, float at) {
    std::vector<Born> out;
    for (std::uint32_t n = 0; n < 5; ++n) out.push_back({hash_chain(cycle, n), fraction, at});
    return out;
  };
  const struct {
    const char* name;
    // A reference, so the settings above are named locals that live as long as the table.
    const EmitterSettings& settings;
    float start, dt;
    std::vector<Born> born;
  } cases[] = {
      {"continuous from 0", rate10, 0.0f, 0.35f, {{0, 0, 0.1f}, {1, 0, 0.2f}, {2, 0, 0.3f}}},
      {"continuous after the delay", delayed, 0.0f, 1.25f, {{0, 0, 1.1f}, {1, 0, 1.2f}}},
      {"burst at the first cycle's start", burst5, 0.0f, 0.5f, cycle_keys(0, 0.0f, 0.0f)},
      {"burst at the second cycle's start", burst5, 1.9f, 0.2f, cycle_keys(1, 0.0f, 2.0f)},
      {"no burst inside a cycle", burst5, 0.5f, 1.0f, {}},
      // Equal times keep generation order: the burst at 0.5 before the rate spawn at 0.5.
      {"bursts and rate in one cycle",
       mixed,
       0.0f,
       1.0f,
       {{hash_chain(0, 1), 0.25f, 0.25f},
        {hash_chain(0, 0), 0.5f, 0.5f},
        {hash_chain(0, 2), 0.5f, 0.5f},
        {hash_chain(0, 3), 0.75f, 0.75f}}},
      {"max below min fires min", reversed_counts, 0.0f, 0.1f, cycle_keys(0, 0.0f, 0.0f)},
      {"a burst beyond the duration never fires", late_burst, 0.0f, 10.0f, {}},
      {"the last rate spawn of a single cycle", once, 1.95f, 0.1f, {{hash_chain(0, 19), 1.0f, 2.0f}}},
      {"nothing once a single cycle has passed", once, 2.05f, 1.0f, {}},
  };
  for (const auto& c : cases) {
    Emitter emitter = make_emitter(c.settings, 1000);
    // Sets the clock without simulating what came before, so the list holds just the births of
    // this one step.
    emitter.time = c.start;
    update_emitter(emitter, c.dt);
    const float end = c.start + c.dt;
    // Exact equality works because end is the same single float addition as the update's.
    EXPECT_EQ(emitter.time, end) << c.name;
    ASSERT_EQ(emitter.particles.size(), c.born.size()) << c.name;
    std::uint32_t next_key = 0;
    for (std::size_t i = 0; i < c.born.size(); ++i) {
      const Born& b = c.born[i];
      const float born_at = b.born_at;
      EXPECT_EQ(emitter.particles[i], newborn(c.settings, b.key, b.fraction, end - born_at, 1.0f))
          << c.name << " " << i;
      // The counter goes one past the largest key, not past the last one in the list, because
      // hashed keys come in no order.
      next_key = std::max(next_key, b.key + 1);
    }
    EXPECT_EQ(emitter.next_key, next_key) << c.name;
    EXPECT_TRUE(emitter.death_events.empty());
  }
}

TEST(UpdateEmitter, BurstsFireAtEachCycleStartOnlyWhileLooping) {
  EmitterSettings s = long_lived();
  s.rate = 0.0f;
  s.duration = 2.0f;
  s.bursts = {{0.0f, 5, 5}};
  EmitterSettings once = s;
  once.looping = false;
  once.rate = 10.0f;
  const struct {
    const char* name;
    const EmitterSettings& settings;
    // A birth is seen at the end of its step, so the bound is the last birth time plus one step: 6
    // s for the looping case, and 2 s for the single cycle.
    float last_spawn;  // emitter clock of the last step that may spawn
    // Looping fires at 0, 2, 4 and 6 s, 4 × 5 = 20. The single cycle has 5 from its burst and 2 ×
    // 10 from the rate, 25.
    std::size_t total;
  } cases[] = {{"looping", s, 6.0f + 1.0f / 60.0f, 20}, {"once, with rate spawns", once, 2.0f + 1.0f / 60.0f, 25}};
  for (const auto& c : cases) {
    Emitter emitter = make_emitter(c.settings, 1000);
    std::vector<float> burst_steps;
    while (emitter.time < 6.5f) {
      const float before = emitter.time;
      const std::size_t count = emitter.particles.size();
      update_emitter(emitter, 1.0f / 60.0f);
      const std::size_t added = emitter.particles.size() - count;
      // At 10 a second a step of 1/60 s holds at most one rate spawn, so five or more in a step
      // can come just from a burst.
      if (added >= 5) burst_steps.push_back(before);
      if (added > 0) {
        EXPECT_LE(emitter.time, c.last_spawn) << c.name << " at " << before;
      }
    }
    EXPECT_EQ(emitter.particles.size(), c.total) << c.name;
    ASSERT_EQ(burst_steps.size(), c.settings.looping ? 4u : 1u) << c.name;
    for (std::size_t i = 0; i < burst_steps.size(); ++i) {
      // The clock was noted before the step, so it can lie up to one step away from the burst.
      EXPECT_NEAR(burst_steps[i], 2.0f * static_cast<float>(i), 1.0f / 60.0f) << c.name;
    }
  }
}

TEST(UpdateEmitter, ContinuousSpawnsAreAgedByTheRestOfTheStep) {
  EmitterSettings s = default_emitter_settings();
  s.rate = 10.0f;
  Emitter emitter = make_emitter(s, 100);
  update_emitter(emitter, 0.35f);
  ASSERT_EQ(emitter.particles.size(), 3u);
  // Births at 0.1, 0.2 and 0.3 s in a step that ends at 0.35 s.
  const float ages[] = {0.25f, 0.15f, 0.05f};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(emitter.particles[i].life, 1.0f - ages[i], 1e-6f) << i;
}

TEST(UpdateEmitter, BurstCountsFallBetweenTheirBoundsByCycle) {
  EmitterSettings s = long_lived();
  s.rate = 0.0f;
  s.duration = 1.0f;
  s.bursts = {{0.0f, 2, 6}};
  std::set<std::size_t> seen;
  // Starts at 1 because half a second before cycle 0 would be a negative clock. A new emitter for
  // each cycle keeps the counts apart.
  for (std::uint32_t cycle = 1; cycle < 200; ++cycle) {
    Emitter emitter = make_emitter(s, 1000);
    // From half a second before the cycle to half a second after it, the step crosses exactly one
    // cycle start and so fires one burst.
    emitter.time = static_cast<float>(cycle) - 0.5f;
    update_emitter(emitter, 1.0f);
    const std::size_t count = emitter.particles.size();
    // Counts from 2 to 6 are five values, hence the factor 5. A draw of 0.5 gives 2 + 2 = 4, and a
    // draw just under 1 gives 2 + 4 = 6.
    EXPECT_EQ(count, 2u + static_cast<std::size_t>(5.0f * unit_of(hash_chain(1, cycle, {0u})))) << cycle;
    seen.insert(count);
  }
  EXPECT_EQ(seen, (std::set<std::size_t>{2, 3, 4, 5, 6}));
}

TEST(UpdateEmitter, ZeroStepOnlyRemovesTheKilled) {
  EmitterSettings s = default_emitter_settings();
  s.death_burst_count = 2;
  Emitter emitter = make_emitter(s, 100);
  for (int i = 0; i < 10; ++i) update_emitter(emitter, 1.0f / 60.0f);
  ASSERT_GE(emitter.particles.size(), 3u);
  emitter.particles[1].life = 0.0f;  // as a kill module leaves it
  // A copy, since the update removes this element from the list.
  const Particle killed = emitter.particles[1];
  std::vector<Particle> survivors = emitter.particles;
  survivors.erase(survivors.begin() + 1);
  const float time = emitter.time;
  const std::uint32_t next_key = emitter.next_key;

  update_emitter(emitter, 0.0f);
  EXPECT_EQ(emitter.time, time);
  ASSERT_EQ(emitter.particles.size(), survivors.size() + 2);
  // The survivors keep their order and their exact values at the front, and the children come
  // after them.
  EXPECT_TRUE(std::equal(survivors.begin(), survivors.end(), emitter.particles.begin()));
  ASSERT_EQ(emitter.death_events.size(), 1u);
  EXPECT_EQ(emitter.death_events[0], (DeathEvent{killed.position, killed.velocity, 0.0f, 0}));
  EXPECT_EQ(emitter.next_key, next_key + 2);
  for (std::size_t i = survivors.size(); i < emitter.particles.size(); ++i) {
    // With no time in the step the children have not moved, so their positions match exactly.
    EXPECT_EQ(emitter.particles[i].position, killed.position);
  }
}

TEST(UpdateEmitter, DeathBurstsSpawnFromDerivedOrChildSettings) {
  EmitterSettings s = default_emitter_settings();
  s.rate = 0.0f;
  s.death_burst_count = 3;
  s.start_speed = scalar_spec::Constant{4.0f};
  s.start_size = scalar_spec::Constant{0.6f};
  s.start_color = color_spec::Constant{{0.2f, 0.4f, 0.6f, 0.8f}};
  EmitterSettings with_child = s;
  EmitterSettings child = default_emitter_settings();
  child.shape = {ShapeKind::Sphere, true, 0.5f, 0, 0, 0};
  child.start_lifetime = scalar_spec::Constant{7.0f};
  with_child.child = ClonedBox<EmitterSettings>(child);
  EmitterSettings inheriting = s;
  inheriting.inherit_velocity = inheriting.inherit_size = inheriting.inherit_color = true;

  EmitterSettings derived = default_emitter_settings();
  // Half the parent's start speed of 4, and below half its start size of 0.6. The life of 0.35 s
  // is not half of the parent's 1 s.
  derived.start_speed = scalar_spec::Constant{2.0f};
  derived.start_lifetime = scalar_spec::Constant{0.35f};
  derived.start_size = scalar_spec::Constant{0.3f};
  derived.start_color = s.start_color;
  derived.rate = 0.0f;

  const struct {
    const char* name;
    const EmitterSettings& settings;
    const EmitterSettings& expected_child;
  } cases[] = {{"derived", s, derived}, {"child", with_child, child}, {"inheriting", inheriting, derived}};
  for (const auto& c : cases) {
    Emitter emitter = make_emitter(c.settings, 100);
    // A counter away from 0 shows that the children continue from it: keys 40, 41 and 42, then 43
    // next.
    emitter.next_key = 40;
    Particle dying = spawn_particle(c.settings, 9, 0.0f);
    dying.position = {1.0f, 2.0f, 3.0f};
    // Less than the step of 0.02 s, so the particle dies in this update.
    dying.life = 0.01f;
    dying.color = {0.9f, 0.9f, 0.1f, 1.0f};
    // Differs from the start size of 0.6, so inheriting must give half of the current size, 0.4,
    // and not the 0.3 of the derived settings.
    dying.size = 0.8f;
    emitter.particles.push_back(dying);
    update_emitter(emitter, 0.02f);

    ASSERT_EQ(emitter.death_events.size(), 1u) << c.name;
    // The event carries the position from before the step: the particle is not moved in the step
    // that kills it.
    EXPECT_EQ(emitter.death_events[0].position, dying.position);
    ASSERT_EQ(emitter.particles.size(), 3u) << c.name;
    EmitterSettings expected = c.expected_child;
    expected.offset = dying.position;
    expected.rate = 0.0f;
    expected.death_burst_count = 0;
    for (std::uint32_t i = 0; i < 3; ++i) {
      // The wanted child is not stepped, because children of a death start without being aged by
      // the rest of the step.
      Particle want = spawn_particle(expected, 40 + i, 0.0f);
      if (c.settings.inherit_velocity) {
        want.velocity = {want.velocity.x + dying.velocity.x, want.velocity.y + dying.velocity.y,
                         want.velocity.z + dying.velocity.z};
      }
      if (c.settings.inherit_size) want.size = want.start_size = 0.4f;
      // The colour at death is taken, not the start colour of the settings, and it becomes the
      // start of the child's own blend.
      if (c.settings.inherit_color) want.color = want.start_color = dying.color;
      EXPECT_EQ(emitter.particles[i], want) << c.name << " " << i;
    }
    EXPECT_EQ(emitter.next_key, 43u) << c.name;
  }
}

TEST(UpdateEmitter, AFullListSkipsSpawnsButNotTheirKeys) {
  EmitterSettings s = default_emitter_settings();
  s.rate = 10.0f;
  Emitter emitter = make_emitter(s, 2);
  update_emitter(emitter, 0.35f);
  EXPECT_EQ(emitter.particles.size(), 2u);
  // Births at 0.1, 0.2 and 0.3 s use keys 0, 1 and 2. The third finds no room but still uses its
  // key, so the keys of later particles do not depend on the cap.
  EXPECT_EQ(emitter.next_key, 3u);

  s.death_burst_count = 5;
  Emitter bursting = make_emitter(s, 2);
  Particle dying = spawn_particle(s, 0, 0.0f);
  dying.life = 0.001f;
  bursting.particles = {dying};
  update_emitter(bursting, 0.01f);
  EXPECT_EQ(bursting.particles.size(), 2u);  // the burst stops at the cap
}

TEST(UpdateEmitter, DragNegativeIsNoneAndAFullStepStopsEveryParticle) {
  EmitterSettings none = default_emitter_settings();
  EmitterSettings negative = none;
  negative.drag = -1.0f;
  EmitterSettings stopping = none;
  stopping.drag = 100.0f;  // dt × drag = 1.67
  Emitter a = make_emitter(none, 100), b = make_emitter(negative, 100), c = make_emitter(stopping, 100);
  for (int i = 0; i < 30; ++i) {
    update_emitter(a, 1.0f / 60.0f);
    update_emitter(b, 1.0f / 60.0f);
    update_emitter(c, 1.0f / 60.0f);
    EXPECT_EQ(a.particles, b.particles);
    // Those born in the step are stopped as well, although they live through just a part of it.
    for (const Particle& p : c.particles) EXPECT_EQ(p.velocity, (vesk_math::Vec3{0, 0, 0}));
  }
  // Keeps the loop above from passing because there was nothing to check.
  EXPECT_FALSE(c.particles.empty());
}

TEST(StepParticle, MovesSemiImplicitlyAndBlendsOverLife) {
  Particle p;
  p.life = p.lifetime = 2.0f;
  p.start_size = 0.5f;
  p.start_color = {1, 0, 0, 1};
  p.velocity = {1.0f, 0.0f, 0.0f};
  // Half of the life is gone after this step, so the blends stand at 0.5. The velocity becomes (1,
  // -2, 0) by gravity, then half of that by drag. The size is 0.5 × (1 + 2 × 0.5) = 1.
  ASSERT_TRUE(step_particle(p, 1.0f, {0.0f, -2.0f, 0.0f}, 0.5f, Color{0, 0, 1, 0}, 3.0f));
  EXPECT_EQ(p.life, 1.0f);
  EXPECT_EQ(p.velocity, (vesk_math::Vec3{0.5f, -1.0f, 0.0f}));  // gravity, then drag
  EXPECT_EQ(p.position, (vesk_math::Vec3{0.5f, -1.0f, 0.0f}));  // with the new velocity
  EXPECT_EQ(p.size, 1.0f);                                      // halfway to 3 × start
  EXPECT_EQ(p.color, (Color{0.5f, 0, 0.5f, 0.5f}));
  Particle no_end = p;
  ASSERT_TRUE(step_particle(no_end, 0.5f, {0, 0, 0}, 1.0f, std::nullopt, 1.0f));
  // Without an end colour the start colour is written back, replacing the blend left by the first
  // step.
  EXPECT_EQ(no_end.color, p.start_color);
  // The life left is exactly the step, so it reaches 0, and 0 already counts as dead.
  EXPECT_FALSE(step_particle(p, 1.0f, {0, 0, 0}, 1.0f, std::nullopt, 1.0f));
  // The factor is 1 - dt × drag, held between 0 and 1. Here 1 - 2 would turn the velocity round,
  // so it becomes 0.
  EXPECT_EQ(drag_factor_for(0.5f, 4.0f), 0.0f);
  EXPECT_EQ(drag_factor_for(0.5f, 1.0f), 0.5f);
  EXPECT_EQ(drag_factor_for(0.5f, -1.0f), 1.0f);
}

}  // namespace
}  // namespace vesk_fx
