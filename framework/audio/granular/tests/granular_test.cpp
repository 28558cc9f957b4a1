/*
 * Checks the random generator, the window tables, and the clouds that a granular source renders.
 * Most tests render a source directly through quantum at voice rate 1; the last one sends it
 * through the engine's command ring instead. Where jitter matters, a second generator with the
 * same state predicts the draws, so a change in their number or order fails here even if the sound
 * is still plausible. The worked figures assume a quantum of 128 frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "framework/audio/engine/render/tests/render_rig.h"
#include "framework/audio/granular/granular_source.h"
#include "framework/testing/alloc/count_allocations.h"

namespace vesk_audio {
namespace {

using Buffer = std::array<float, kQuantumFrames>;

std::shared_ptr<const SampleData> ramp_sample(std::size_t frames) {
  SampleData data{{}, 48000, 1};
  for (std::size_t i = 0; i < frames; ++i) data.samples.push_back(0.1f + 0.8f * static_cast<float>(i) / frames);
  return std::make_shared<const SampleData>(std::move(data));
}

// Writing params directly bypasses set_grain, so the window stays the table that create built.
GranularHandle source_with(command::GrainParams params, std::uint64_t seed = 1, std::size_t frames = 48000) {
  auto source = GranularSource::create(ramp_sample(frames), 48000.0, seed);
  source->params = params;
  return source;
}

command::GrainParams steady(float grain_seconds, float density) {
  command::GrainParams p;
  p.speed = 1.0f;
  p.density = density;
  p.grain_seconds = grain_seconds;
  return p;
}

bool quantum(GranularSource& source, bool looping, Buffer& left, Buffer& right) {
  return render_granular(source, 1.0, 1.0, looping, left, right);
}

TEST(GranularTest, XoshiroFollowsItsReferenceAndItsUnitDraws) {
  // For the first draw, the second word 2 times 5 is 10, rotated left by 7 is 1280, and times 9 is
  // 11520. That step leaves the second word at 0, hence the second result.
  Xoshiro256 g{{1, 2, 3, 4}};
  EXPECT_EQ(g.next(), 11520u);
  EXPECT_EQ(g.next(), 0u);
  EXPECT_EQ(g.next(), 1509978240u);
  EXPECT_EQ(g.next(), 1215971899390074240u);
  Xoshiro256 a = Xoshiro256::from_seed(9);
  // The copy yields the raw value that unit() is about to use; its top 24 bits over 2^24 fit a
  // float without rounding and stay below 1.
  Xoshiro256 b = a;
  const std::uint64_t raw = b.next();
  EXPECT_EQ(a.unit(), static_cast<float>(raw >> 40) / 16777216.0f);
  for (int i = 0; i < 1000; ++i) {
    const float r = a.signed_unit();
    ASSERT_GE(r, -1.0f);
    ASSERT_LT(r, 1.0f);
  }
  // From an all-zero state xoshiro would return zero for ever, so seed 0 has to be spread into
  // something else.
  EXPECT_NE(Xoshiro256::from_seed(0).s, (std::array<std::uint64_t, 4>{}));
}

TEST(GranularTest, GrainGainLengthAndTheFullCloud) {
  struct Case {
    float grain_seconds;
    float density;
    float gain;  // before panning
  };
  // The expected gain is sqrt 2 over the root of the overlap, counted as at least 1: 0.1 s at 40
  // per second overlaps 4 grains and gives 0.707, while 5 per second overlaps 0.5 and gives 1.414.
  // The centre pan turns these into 0.5 and 1.0 per side.
  for (const Case c : {Case{0.1f, 40.0f, std::numbers::sqrt2_v<float> / 2}, Case{0.1f, 5.0f, std::numbers::sqrt2_v<float>}}) {
    auto source = source_with(steady(c.grain_seconds, c.density));
    Buffer left, right;
    quantum(*source, false, left, right);
    ASSERT_TRUE(source->grains[0].active);
    EXPECT_NEAR(source->grains[0].gain_left, c.gain * std::cos(0.7853982f), 1e-6) << c.density;
    EXPECT_NEAR(source->grains[0].gain_right, c.gain * std::sin(0.7853982f), 1e-6) << c.density;
  }

  // 0.00001 s is 0.48 frames at 48000, so the length is raised to kMinGrainFrames.
  auto tiny = source_with(steady(0.00001f, 1.0f));
  Buffer left, right;
  quantum(*tiny, false, left, right);
  EXPECT_EQ(tiny->grains[0].length, 16u);
  EXPECT_FALSE(tiny->grains[0].active);  // played out within the quantum

  // One grain due every frame, each a second long: the 65th finds no slot, yet every frame still
  // draws its next time, so the stream has moved by four draws per grain and one per frame.
  auto full = source_with(steady(1.0f, 48000.0f), 5);
  // Copied before the render, so that it can be stepped by the expected 64 * 4 + 128 = 384 draws
  // and compared state for state.
  Xoshiro256 expected = full->rng;
  quantum(*full, false, left, right);
  int active = 0;
  for (const Grain& g : full->grains) active += g.active ? 1 : 0;
  EXPECT_EQ(active, 64);
  EXPECT_EQ(full->countdown, 0.0);
  for (int i = 0; i < 64 * 4 + 128; ++i) (void)expected.next();
  EXPECT_EQ(full->rng.s, expected.s);
}

TEST(GranularTest, WindowTables) {
  std::array<float, kWindowPoints> hann{}, tukey{}, nearly_rect{}, rect{};
  build_window(hann, 0, 0.5f);
  build_window(tukey, 1, 2.0f);  // a taper of 2 is 1: the Hann window
  for (std::size_t k = 0; k < kWindowPoints; ++k) ASSERT_NEAR(tukey[k], hann[k], 1e-6) << k;
  build_window(nearly_rect, 1, 0.0f);  // 0 is 0.001
  build_window(rect, 1, 0.001f);
  EXPECT_EQ(nearly_rect, rect);
  EXPECT_EQ(rect[512], 1.0f);
  EXPECT_EQ(rect[0], 0.0f);
  std::array<float, kWindowPoints> triangle{};
  build_window(triangle, 7, 0.5f);
  EXPECT_EQ(triangle[256], 0.5f);
  EXPECT_EQ(triangle[512], 1.0f);

  // Only a new shape, or a new taper of a Tukey window, rebuilds the table.
  auto source = source_with(steady(0.1f, 10.0f));
  // None of the windows built here reaches 42, so the mark survives exactly when the table was
  // left alone.
  source->window[5] = 42.0f;
  command::SetGrain change{.window_shape = 0, .taper = 0.9f, .params = steady(0.2f, 10.0f)};
  set_grain(*source, change);
  EXPECT_EQ(source->window[5], 42.0f);
  EXPECT_EQ(source->params.grain_seconds, 0.2f);
  change.window_shape = 1;
  set_grain(*source, change);
  EXPECT_NE(source->window[5], 42.0f);
  source->window[5] = 42.0f;
  set_grain(*source, change);
  EXPECT_EQ(source->window[5], 42.0f);
  change.taper = 0.3f;
  set_grain(*source, change);
  EXPECT_NE(source->window[5], 42.0f);
}

TEST(GranularTest, AStartJitteredBelowZeroClampsOrWraps) {
  command::GrainParams p = steady(1.0f, 1.0f);
  p.speed = 0.0f;
  p.position_jitter = 0.5f;  // up to half a second either way
  // A seed whose first position draw is negative.
  std::uint64_t seed = 0;
  float r_pos = 0.0f;
  for (;; ++seed) {
    Xoshiro256 g = Xoshiro256::from_seed(seed);
    (void)g.signed_unit();
    r_pos = g.signed_unit();
    // Below -0.1 the start lies more than 0.1 * 0.5 * 48000 = 2400 frames before the sample, far
    // outside the tolerance.
    if (r_pos < -0.1f) break;
  }
  const std::size_t frames = 48000;
  for (const bool looping : {false, true}) {
    auto source = source_with(p, seed, frames);
    Buffer left, right;
    quantum(*source, looping, left, right);
    const Grain& g = source->grains[0];
    // The grain has already moved on by one quantum, so its start is found by going back. A draw
    // of -0.5 should give 48000 - 12000 = 36000 when looping and 0 when not.
    const double start = g.position - 128.0 * g.rate;
    const double expected = looping ? frames + 48000.0 * r_pos * 0.5 : 0.0;
    EXPECT_NEAR(start, expected, 1e-3) << looping;
  }
}

TEST(GranularTest, EqualSeedsGiveEqualCloudsAndASourceRunsOut) {
  command::GrainParams p = steady(0.02f, 200.0f);
  p.length_jitter = 0.5f;
  p.position_jitter = 0.01f;
  p.pitch_jitter = 3.0f;
  p.interval_jitter = 0.8f;
  p.pan_spread = 1.0f;
  auto a = source_with(p, 11, 4800);
  auto b = source_with(p, 11, 4800);
  auto c = source_with(p, 12, 4800);
  bool differs = false;
  bool finished = false;
  int quanta = 0;
  // The cap turns a source that never runs out into a failed check instead of a hang.
  while (!finished && quanta < 1000) {
    Buffer al, ar, bl, br, cl, cr;
    finished = quantum(*a, false, al, ar);
    EXPECT_EQ(quantum(*b, false, bl, br), finished);
    quantum(*c, false, cl, cr);
    ASSERT_EQ(al, bl);
    ASSERT_EQ(ar, br);
    differs = differs || al != cl;
    ++quanta;
  }
  EXPECT_TRUE(differs);
  // 4800 frames scanned at speed 1: done after 38 quanta, once the last grain has played out.
  EXPECT_TRUE(finished);
  EXPECT_GE(quanta, 38);
  EXPECT_LT(quanta, 60);
}

TEST(GranularTest, GranularVoicesPlayTakeGrainChangesAndSeek) {
  testing::RenderRig rig;
  auto source = source_with(steady(0.01f, 400.0f), 3, 4800);
  const GranularSource* held = source.get();
  // Nothing on the control side makes granular voices yet: the Play goes straight into the ring.
  command::Play play;
  play.source = VoiceSource{VoiceSource::Granular{std::move(source)}};
  play.bus = 3;
  play.slot = 1;
  play.generation = 1;
  play.looping = true;
  ASSERT_TRUE(rig.engine.push_command(std::move(play)).has_value());
  // Sized before the probe starts, so that this allocation is not counted against the render.
  std::vector<float> out(2 * kQuantumFrames);
  {
    vesk_testing::CountAllocations probe;
    EXPECT_EQ(rig.state.render(out, 2), kQuantumFrames);
    EXPECT_EQ(probe.counts(), (vesk_testing::AllocationCounts{0, 0}));
  }
  float peak = 0.0f;
  for (float s : out) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.0f);

  // The seek is held at the sample's 4800 frames; one quantum at speed 1 then takes the scan to
  // 4928, which wraps to 128.
  ASSERT_TRUE(rig.engine.push_command(command::Seek{1000000, 1, 1}).has_value());
  command::SetGrain grain{.window_shape = 2, .taper = 0.5f, .params = steady(0.05f, 50.0f), .slot = 1, .generation = 1};
  ASSERT_TRUE(rig.engine.push_command(grain).has_value());
  (void)rig.quantum();
  // Seeking past the end holds at the end; the looping scan then wraps around it.
  EXPECT_NEAR(held->scan_position, 128.0, 1e-9);
  EXPECT_EQ(held->window_shape, 2u);
  EXPECT_EQ(held->params.density, 50.0f);
}

}  // namespace
}  // namespace vesk_audio
