/*
 * Exercises clip validation, the resampling filter, registration in an engine and the cue tones.
 * Expected values are either worked out by hand from the rates or recomputed in double precision
 * from the formula. The conversion tests feed in a sine and compare the result with the same sine
 * generated directly at the output rate, so a shift in time, pitch or level shows up as error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "framework/audio/clip/clip.h"
#include "framework/audio/clip/sinc_resampler.h"

namespace vesk_audio {
namespace {

// Moves just the engine out of the built result; anything else in it is dropped on return. That is
// enough here, since these tests store and look up samples without playing them.
AudioEngine engine_at(double rate) {
  EngineConfig config;
  config.max_voices = 4;
  auto built = engine_control_new(std::move(config), rate);
  if (!built) ADD_FAILURE() << to_string(built.error());
  return std::move(built->engine);
}

// Phase is zero at index 0 for every rate, which lets signals at two rates be compared without
// alignment.
std::vector<float> sine_samples(double frequency, double rate, std::size_t frames, double amplitude = 0.5) {
  std::vector<float> out(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    out[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / rate));
  }
  return out;
}

// The largest difference from a sine of `frequency` over the middle of `signal`, away from the
// edges where the filter reads silence.
double distance_from_sine(const std::vector<float>& signal, double frequency, double rate, double amplitude) {
  const auto expected = sine_samples(frequency, rate, signal.size(), amplitude);
  double worst = 0.0;
  // Skips a quarter at each end. For the shortest case, 480 output frames, that is 120 frames,
  // more than the roughly 70 that half of a 128-tap filter spans at 48 kHz.
  for (std::size_t i = signal.size() / 4; i < 3 * signal.size() / 4; ++i) {
    worst = std::max(worst, std::abs(static_cast<double>(signal[i]) - expected[i]));
  }
  return worst;
}

TEST(ClipTest, ValidationTexts) {
  struct Case {
    SampleData clip;
    const char* error;  // nullptr: frames below
    std::uint64_t frames;
  };
  // The accepted cases count frames, not samples: six stereo samples are three frames, and an
  // empty clip is valid with none.
  const std::vector<Case> cases = {
      {{{0.0f, 0.0f}, 0, 1}, "invalid audio argument: clip sample rate must be positive", 0},
      {{{0.0f, 0.0f, 0.0f}, 48000, 3}, "invalid audio argument: clip has 3 channels; downmix to mono or stereo first", 0},
      {{{0.0f}, 48000, 0}, "invalid audio argument: clip has 0 channels; downmix to mono or stereo first", 0},
      {{std::vector<float>(5), 48000, 2}, "invalid audio argument: clip sample count is not a whole number of frames", 0},
      {{std::vector<float>(6), 48000, 2}, nullptr, 3},
      {{{}, 48000, 1}, nullptr, 0},
  };
  for (const Case& c : cases) {
    auto frames = validate_clip(c.clip);
    if (c.error == nullptr) {
      ASSERT_TRUE(frames.has_value());
      EXPECT_EQ(*frames, c.frames);
    } else {
      ASSERT_FALSE(frames.has_value());
      // Compares the whole text, including the prefix that to_string puts before the validator's
      // message.
      EXPECT_EQ(to_string(frames.error()), c.error);
    }
  }
}

TEST(ClipTest, FilterPlans) {
  struct Case {
    std::uint32_t in, out;
    std::uint32_t taps;
    std::uint64_t phases;
    std::uint32_t rows;
    bool exact;
  };
  // Covers both table layouts. 1 to 384000 has far more phases than the 8192 rows that fit, and
  // the row cap then brings it to 4096; 192000 to 8000 needs 24 × 128 = 3072 taps but a single
  // phase.
  const std::vector<Case> cases = {
      {48000, 44100, 140, 147, 147, true},
      {44100, 48000, 128, 160, 160, true},
      {11, 8000, 128, 8000, 8000, true},  // 8000 phases still fit 1,048,576 / 128 = 8192
      {1, 384000, 128, 384000, 4096, false},
      {192000, 8000, 3072, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.in << " to " << c.out);
    auto plan = plan_resample(c.in, c.out);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->taps, c.taps);
    EXPECT_EQ(plan->half, c.taps / 2);
    EXPECT_EQ(plan->phases, c.phases);
    EXPECT_EQ(plan->rows, c.rows);
    EXPECT_EQ(plan->exact, c.exact);
  }
  // The ratio of 6000 asks for 768,000 taps, above the limit.
  auto refused = plan_resample(48000000, 8000);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(to_string(refused.error()),
            "invalid audio argument: resample ratio exceeds the bounded filter table; use an intermediate sample rate");

  // Every row sums to one, so a constant passes at its level.
  for (const auto& [in, out] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{48000, 44100}, {1, 384000}}) {
    const auto plan = plan_resample(in, out).value();
    const auto table = build_sinc_table(plan);
    ASSERT_EQ(table.size(), static_cast<std::size_t>(plan.rows) * plan.taps);
    // The stride samples seven rows of either table: every 22nd of 147 and every 586th of 4096.
    for (std::uint32_t r = 0; r < plan.rows; r += plan.rows / 7 + 1) {
      double sum = 0.0;
      for (std::uint32_t j = 0; j < plan.taps; ++j) sum += table[r * plan.taps + j];
      // The rows are normalised in single precision, so the sum is close to one but not exact.
      EXPECT_NEAR(sum, 1.0, 1e-5) << r;
    }
  }
}

TEST(ClipTest, ConversionKeepsTheToneAndGivesTheRightLength) {
  struct Case {
    std::uint32_t in, out;
    std::size_t frames, converted;
  };
  // 44,101 Hz has 48,000 phases to 48 kHz, more than fit: the interpolated table.
  const std::vector<Case> cases = {
      {48000, 44100, 4800, 4410}, {44100, 48000, 441, 480}, {44101, 48000, 4410, 4800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.in << " to " << c.out);
    const auto input = sine_samples(1000.0, c.in, c.frames);
    auto output = resample_clip(input, 1, c.in, c.out);
    ASSERT_TRUE(output.has_value());
    ASSERT_EQ(output->size(), c.converted);
    // Allows 2% of the 0.5 amplitude.
    EXPECT_LT(distance_from_sine(*output, 1000.0, c.out, 0.5), 0.01);
  }
  // Channels stay apart.
  std::vector<float> stereo;
  // The right channel is the left one negated. Both are filtered with the same coefficients, so
  // the outputs must mirror each other exactly, and any leakage between channels would break the
  // equality.
  for (float s : sine_samples(500.0, 48000, 960)) {
    stereo.push_back(s);
    stereo.push_back(-s);
  }
  auto converted = resample_clip(stereo, 2, 48000, 44100);
  ASSERT_TRUE(converted.has_value());
  ASSERT_EQ(converted->size(), 2u * 882u);
  for (std::size_t i = 0; i < 882; ++i) EXPECT_EQ((*converted)[2 * i], -(*converted)[2 * i + 1]) << i;
  EXPECT_TRUE(resample_clip({}, 1, 48000, 44100)->empty());
}

TEST(ClipTest, RegisteredClipsAreAtTheEngineRateAndReplaceEachOther) {
  AudioEngine engine = engine_at(44100);
  // 4800 frames at 48 kHz last 0.1 s, which is 4410 frames at the engine's 44.1 kHz.
  ASSERT_TRUE(register_clip(engine, 1, SampleData{sine_samples(440.0, 48000, 4800), 48000, 1}).has_value());
  auto first = engine.sample_for_slot(1);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->frames, 4410u);
  EXPECT_EQ(first->sample_rate, 44100u);
  EXPECT_EQ(first->data->sample_rate, 44100u);

  // A voice holding the first clip keeps it when a second takes the slot.
  auto playing = first->data;
  const std::vector<float> same_rate = {0.1f, 0.2f, 0.3f};
  ASSERT_TRUE(register_clip(engine, 1, SampleData{same_rate, 44100, 1}).has_value());
  EXPECT_EQ(engine.sample_for_slot(1)->data->samples, same_rate);  // unchanged at the engine rate
  EXPECT_EQ(playing->samples.size(), 4410u);

  // A refused clip leaves the slot as it was.
  auto refused = register_clip(engine, 1, SampleData{std::vector<float>(5), 48000, 2});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(engine.sample_for_slot(1)->data->samples, same_rate);
  // This clip passes validation, and the refusal comes from the resampler, since 400 MHz to 44.1
  // kHz would need over a million taps. The slot must still be empty afterwards.
  EXPECT_FALSE(register_clip(engine, 2, SampleData{{0.0f}, 400000000, 1}).has_value());
  EXPECT_FALSE(engine.sample_for_slot(2).has_value());
}

TEST(ClipTest, CueSounds) {
  EXPECT_FALSE(cue_sound(0, 48000).has_value());
  EXPECT_FALSE(cue_sound(11, 48000).has_value());
  auto tick = cue_sound(4, 48000);
  ASSERT_TRUE(tick.has_value());
  // 0.045 s at 48 kHz is 2160 frames, plus the one extra sample that cue_sound allocates.
  EXPECT_EQ(tick->samples.size(), 2161u);
  EXPECT_EQ(tick->channels, 1);
  EXPECT_EQ(tick->sample_rate, 48000u);
  EXPECT_EQ(tick->samples[0], 0.0f);
  EXPECT_EQ(tick->samples[2160], 0.0f);  // the partial lasts 2160 frames
  // A 440 Hz tone decaying over its 0.045 s, after an attack of min(2160 × 0.3, 960) = 648 frames.
  for (std::size_t j : {100u, 324u, 648u, 1000u, 2000u}) {
    const double t = j / 48000.0;
    const double expected = std::sin(2.0 * std::numbers::pi * 440.0 * t) * std::exp(-5.0 * t / 0.045) *
                            std::min(j / 648.0, 1.0) * 0.25;
    EXPECT_NEAR(tick->samples[j], expected, 1e-4) << j;
  }
  // Each kind must also pass the check that register_clip applies.
  for (std::uint8_t kind = 1; kind <= 10; ++kind) {
    auto cue = cue_sound(kind, 44100);
    ASSERT_TRUE(cue.has_value()) << int{kind};
    EXPECT_TRUE(validate_clip(*cue).has_value());
  }
  // Kinds 1 and 2 share one table.
  EXPECT_EQ(cue_sound(1, 48000)->samples, cue_sound(2, 48000)->samples);
}

}  // namespace
}  // namespace vesk_audio
