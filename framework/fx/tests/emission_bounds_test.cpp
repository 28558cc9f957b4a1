/*
 * Runs the emitter with ordinary and with extreme settings, checking that the first keep their
 * exact bits and that the second end with a bounded list. Each case changes a few fields of the
 * default settings, makes an emitter with a particle cap and steps it through update_emitter. The
 * ordinary cases hash the final state, so the number, size and order of their float steps are part
 * of the expected value. The extreme cases, for a few updates and for a whole replay, are closures
 * that return a bool and go to a helper together with limits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "framework/fx/effect_replay.h"
#include "framework/fx/emitter.h"
#include "framework/fx/random_stream.h"
#include "framework/fx/spawn.h"
#include "framework/testing/limited_child.h"

namespace vesk_fx {
namespace {

constexpr float kBoundsInf = std::numeric_limits<float>::infinity();

// FNV-1a over the particles' bits, the key counter and the number of deaths: any change of any
// bit of a result changes it.
std::uint64_t emitter_fingerprint(const Emitter& emitter) {
  std::uint64_t h = 14695981039346656037ull;
  const auto mix = [&](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The exclusive or comes before the multiply, byte by byte, so the order of the particles
    // counts as well as their values.
    for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  };
  // The raw object bytes are hashed, so a new, moved or resized field in Particle can alter the
  // stored values even if the simulation is the same. An empty list is skipped because its data()
  // may be null.
  if (!emitter.particles.empty()) mix(emitter.particles.data(), emitter.particles.size() * sizeof(Particle));
  mix(&emitter.next_key, sizeof emitter.next_key);
  // Widened to 64 bits so that the hashed bytes do not depend on the width of size_t.
  const std::uint64_t deaths = emitter.death_events.size();
  mix(&deaths, sizeof deaths);
  return h;
}

// Starts from the defaults, so a case names just the fields it cares about. A change to the
// defaults therefore reaches the stored fingerprints too.
EmitterSettings with(const std::function<void(EmitterSettings&)>& change) {
  EmitterSettings s = default_emitter_settings();
  change(s);
  return s;
}

// Ordinary settings, run over many steps: the fingerprints were taken from the emitter update
// before the work per update was bounded, so they show that no ordinary result moved by a bit.
TEST(EmissionBounds, OrdinarySettingsGiveTheSameParticlesBitForBit) {
  // The last three fields overlap on purpose. The fingerprint already covers the counter and the
  // particles, while count and next_key show in plain numbers what moved when it differs. In the
  // first case 120 steps of 1/60 s at 10 a second reach key 18, so the counter is 19: the spawn
  // due at 2.0 s is not among them. With lives of 1 s, 10 remain.
  const struct {
    const char* name;
    EmitterSettings settings;
    std::uint32_t max_particles;
    std::vector<float> steps;  // dt of each update, repeated `repeat` times
    int repeat;
    std::uint64_t fingerprint;
    std::size_t count;
    // Without a duration keys count up from 0, so this is the number of keys used. With a duration
    // the keys are hashes and this is one past the largest of them, which is why those values are
    // near 2^32.
    std::uint32_t next_key;
  } cases[] = {
      {"continuous", with([](EmitterSettings& s) { s.rate = 10.0f; }), 1000, {1.0f / 60.0f}, 120,
       0x23E8F1CB176AD777ull, 10, 19u},
      {"cycles with a burst and a random lifetime",
       with([](EmitterSettings& s) {
         s.rate = 30.0f;
         s.start_lifetime = scalar_spec::RandomBetween{0.5f, 1.5f};
         s.duration = 2.5f;
         s.bursts = {{0.5f, 3, 8}};
         s.shape = {ShapeKind::Sphere, false, 0.5f, 0, 0, 0};
         s.drag = 0.3f;
       }),
       500, {1.0f / 60.0f}, 400, 0xFE3ADDA5E2834DC4ull, 28, 4280862460u},
      {"continuous into a full list", with([](EmitterSettings& s) { s.rate = 200.0f; }), 50, {1.0f / 60.0f}, 120,
       0xDBC42720A42C4BAEull, 50, 399u},
      {"cycles into a full list",
       with([](EmitterSettings& s) {
         s.rate = 100.0f;
         s.duration = 0.5f;
         // The burst at the cycle start, 40 at the least, is already more than the cap of 30.
         s.bursts = {{0.0f, 40, 60}, {0.25f, 5, 5}};
       }),
       30, {1.0f / 60.0f}, 120, 0x783595FAB33FD092ull, 30, 4291147177u},
      {"death bursts",
       with([](EmitterSettings& s) {
         s.rate = 20.0f;
         s.start_lifetime = scalar_spec::Constant{0.2f};
         // Children burst again when they die. About 40 rate spawns in two seconds could use at
         // most 160 more keys if they did not, yet the counter ends at 5616.
         s.death_burst_count = 4;
         s.inherit_velocity = true;
       }),
       300, {1.0f / 60.0f}, 120, 0xD86BBFEEC0133C8Dull, 300, 5616u},
      {"a delayed single cycle",
       with([](EmitterSettings& s) {
         s.rate = 50.0f;
         // Spawning runs from 0.3 s to 1.3 s. After two seconds the ones born from 1.0 s to 1.3 s
         // are still alive: 15 gaps of 0.02 s, both ends included, make 16.
         s.start_delay = 0.3f;
         s.duration = 1.0f;
         s.looping = false;
       }),
       1000, {1.0f / 60.0f}, 120, 0x3C34408BCBA63A4Full, 16, 3999676553u},
      {"lives shorter than a step", with([](EmitterSettings& s) {
         s.rate = 5000.0f;
         // The longest life, 0.01 s, is below the step of 0.0167 s, so no particle lasts from one
         // update into the next. The 27 left were born near the end of the last step.
         s.start_lifetime = scalar_spec::RandomBetween{0.0f, 0.01f};
       }),
       1000, {1.0f / 60.0f}, 30, 0x2BCC86756029E26Cull, 27, 2500u},
      {"uneven steps",
       with([](EmitterSettings& s) {
         s.rate = 40.0f;
         // The first step, 0.35 s, is longer than this cycle, so one update has to cross a cycle
         // boundary. The list of steps also holds a zero step.
         s.duration = 0.3f;
         s.bursts = {{0.1f, 2, 3}};
       }),
       1000, {0.35f, 0.001f, 0.0f, 0.1f, 1.0f / 60.0f}, 20, 0x26204DFC76AE6667ull, 46, 4280862460u},
      {"ten million a second into a full list", with([](EmitterSettings& s) { s.rate = 1e7f; }), 10,
       {1.0f / 60.0f}, 3, 0x32F3AA2E4BD2B2A8ull, 10, 500000u},
      {"ten million a second living shorter than a step", with([](EmitterSettings& s) {
         // Three steps cover 0.05 s, which at this rate is 500000 keys. The counter must reach
         // that number although the list holds 10.
         s.rate = 1e7f;
         s.start_lifetime = scalar_spec::Constant{1e-4f};
       }),
       10, {1.0f / 60.0f}, 3, 0x76EFEAEAD544431Aull, 10, 500000u},
      {"ten million a second living a random time shorter than a step", with([](EmitterSettings& s) {
         s.rate = 1e7f;
         // The bounds are given in falling order, so this case also pins what a reversed range
         // produces.
         s.start_lifetime = scalar_spec::RandomBetween{2e-4f, 1e-4f};
       }),
       500, {1.0f / 60.0f}, 3, 0xD872DCB6BF2EA269ull, 500, 500000u},
      {"a burst of a hundred thousand into a full list",
       with([](EmitterSettings& s) {
         s.rate = 0.0f;
         s.duration = 1.0f;
         s.bursts = {{0.0f, 100000, 100000}};
       }),
       100, {0.6f}, 3, 0x70B24A0EC0C00839ull, 100, 4294950234u},
  };
  // The emitter is carried through all the steps of a case, so rounding in its clock adds up and
  // is part of the expected bits.
  for (const auto& c : cases) {
    Emitter emitter = make_emitter(c.settings, c.max_particles);
    for (int r = 0; r < c.repeat; ++r) {
      for (float dt : c.steps) update_emitter(emitter, dt);
    }
    EXPECT_EQ(emitter_fingerprint(emitter), c.fingerprint) << c.name;
    EXPECT_EQ(emitter.particles.size(), c.count) << c.name;
    EXPECT_EQ(emitter.next_key, c.next_key) << c.name;
  }
}

// A burst far larger than the list sorts after the rate spawns before it: those are the ones that
// fill the list, though the burst comes first and spends the whole budget for left-out keys.
TEST(EmissionBounds, TheEarliestEventsFillTheListWhereverTheyAreGenerated) {
  EmitterSettings s = default_emitter_settings();
  s.rate = 10.0f;
  s.duration = 1.0f;
  // The burst takes numbers 0 to 199999 of its cycle, so the rate spawns are numbered from 200000
  // on, although those at 0.1, 0.2 and 0.3 s come earlier in time.
  s.bursts = {{0.5f, 200000, 200000}};
  Emitter emitter = make_emitter(s, 3);
  update_emitter(emitter, 0.95f);
  // Has to stop the test, since the loop below indexes three particles.
  ASSERT_EQ(emitter.particles.size(), 3u);
  for (std::uint32_t j = 1; j <= 3; ++j) {
    const float born = static_cast<float>(j) / 10.0f;
    // With a cycle of 1 s the fraction within the cycle equals the birth time, so born serves as
    // both.
    Particle want = spawn_particle(s, hash_chain(0, 200000 + j - 1), born);
    // The ages are 0.85, 0.75 and 0.65 s, below the default life of 1 s, so each wanted particle
    // must still be alive after its step.
    ASSERT_TRUE(step_particle(want, 0.95f - born, s.gravity, 1.0f, s.end_color, s.end_size_scale));
    EXPECT_EQ(emitter.particles[j - 1], want) << j;
  }
  // The counter is expected at the largest 32-bit value here, not at one past the highest key that
  // was kept.
  EXPECT_EQ(emitter.next_key, 0xFFFFFFFFu);
}

TEST(EmissionBounds, HostileSettingsFinishEachUpdateBounded) {
  constexpr std::uint32_t kCap = 1000;
  const struct {
    const char* name;
    EmitterSettings settings;
    std::optional<std::size_t> particles;  // after three updates of 1/60 s from 0; none: at most the cap
    std::uint32_t next_key;
  } hostile[] = {
      {"an infinite rate", with([](EmitterSettings& s) { s.rate = kBoundsInf; }), kCap, 0xFFFFFFFFu},
      {"the largest rate", with([](EmitterSettings& s) { s.rate = 3.4028235e38f; }), kCap, 0xFFFFFFFFu},
      {"an infinite rate in cycles", with([](EmitterSettings& s) {
         s.rate = kBoundsInf;
         s.duration = 1.0f;
       }),
       kCap, 0xFFFFFFFFu},
      {"a burst count near 2^32", with([](EmitterSettings& s) {
         s.rate = 0.0f;
         s.duration = 1.0f;
         s.bursts = {{0.0f, 4'000'000'000u, 4'000'000'000u}};
       }),
       kCap, 0xFFFFFFFFu},
      {"bursts up to 2^32 - 1 every cycle", with([](EmitterSettings& s) {
         // A range from 0 to 2^32 - 1 has 2^32 possible counts, which would wrap to 0 in 32 bits.
         // Together with the 2^31 of the second burst, the sum of one cycle can pass 32 bits as
         // well.
         s.rate = 0.0f;
         s.duration = 0.01f;
         s.bursts = {{0.0f, 0, 0xFFFFFFFFu}, {0.005f, 1u << 31, 1u << 31}};
       }),
       kCap, 0xFFFFFFFFu},
      {"nanosecond cycles", with([](EmitterSettings& s) {
         s.rate = 0.0f;
         // A step of 1/60 s spans about 16.7 million such cycles, so the work cannot grow with the
         // number of cycles.
         s.duration = 1e-9f;
         s.bursts = {{0.0f, 1, 1}};
       }),
       kCap, 0xFFFFFFFFu},
      {"femtosecond cycles with a rate", with([](EmitterSettings& s) {
         s.rate = 1e18f;
         // Each cycle holds about 1e18 × 1e-15 = 1000 rate spawns, and one step spans more than
         // 1e13 cycles.
         s.duration = 1e-15f;
       }),
       kCap, 0xFFFFFFFFu},
      // Billions die at birth before the last ten-thousandth of a second, whose spawns fill the list.
      {"a huge rate of lives far shorter than a step", with([](EmitterSettings& s) {
         s.rate = 1e12f;
         s.start_lifetime = scalar_spec::Constant{1e-4f};
       }),
       kCap, 0xFFFFFFFFu},
      // Random lives leave the ones that may live to the budget: most of what it keeps dies at birth.
      {"a huge rate of random lives far shorter than a step", with([](EmitterSettings& s) {
         s.rate = 1e12f;
         // How many survive depends on the random lives among the births that were examined, so
         // the case asks for no more than the cap.
         s.start_lifetime = scalar_spec::RandomBetween{1e-4f, 3e-4f};
       }),
       std::nullopt, 0xFFFFFFFFu},
  };
  std::vector<vesk_testing::LimitedCase> cases;
  for (const auto& h : hostile) {
    // The closure refers to its row in the table, so the table has to outlive the call that runs
    // the cases.
    cases.push_back({h.name, [&h] {
                       Emitter emitter = make_emitter(h.settings, kCap);
                       for (int i = 0; i < 3; ++i) update_emitter(emitter, 1.0f / 60.0f);
                       const bool count_holds = h.particles ? emitter.particles.size() == *h.particles
                                                            : emitter.particles.size() <= kCap;
                       if (count_holds && emitter.next_key == h.next_key) return true;
                       // A failure is reported by the returned bool, and this line gives the
                       // numbers behind it.
                       std::fprintf(stderr, "%zu particles, next key %u\n", emitter.particles.size(), emitter.next_key);
                       return false;
                     }});
  }
  vesk_testing::expect_each_within_limits(20, std::uint64_t{1} << 30, cases);
}

// The replay runs a whole window of such updates every frame.
TEST(EmissionBounds, AReplayOfHostileEmissionFinishesBounded) {
  // Builds a closure for each case. It captures change by value because the parameter is gone once
  // the outer lambda returns, long before the case is run.
  const auto replays_bounded = [](const std::function<void(EmitterSettings&)>& change) {
    return [change] {
      ParticleEffectDefinition d;
      d.emitter = with(change);
      d.max_particles = 1000;
      // Just the bound is checked. An exact count would tie the test to how the replay picks its
      // steps.
      return replay_effect(d, 30.0f).size() <= 1000;
    };
  };
  const vesk_testing::LimitedCase cases[] = {
      {"an infinite rate in cycles", replays_bounded([](EmitterSettings& s) {
         s.rate = kBoundsInf;
         s.duration = 1.0f;
       })},
      {"a burst count near 2^32 every half second", replays_bounded([](EmitterSettings& s) {
         s.rate = 0.0f;
         s.duration = 0.5f;
         s.bursts = {{0.0f, 4'000'000'000u, 4'000'000'000u}};
       })},
      {"nanosecond cycles", replays_bounded([](EmitterSettings& s) {
         s.rate = 0.0f;
         s.duration = 1e-9f;
         s.bursts = {{0.0f, 1, 1}};
       })},
  };
  vesk_testing::expect_each_within_limits(60, std::uint64_t{1} << 30, cases);
}

}  // namespace
}  // namespace vesk_fx
