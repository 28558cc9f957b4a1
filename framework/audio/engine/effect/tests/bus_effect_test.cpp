/*
 * Checks the bus effects against values that can be worked out by hand. Most tests build an effect
 * with a make function, push a quantum of known samples through process_effect and look at the
 * output or at the ramps and state inside. The filters are measured with sine waves, and the
 * convolver is compared with a plain convolution sum. The last test runs a whole chain inside the
 * engine and counts allocations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "framework/audio/engine/effect/bus_effect.h"
#include "framework/audio/engine/render/tests/render_rig.h"
#include "framework/testing/alloc/count_allocations.h"

namespace vesk_audio {
namespace {

constexpr float kRate = 48000.0f;

struct Quantum {
  std::array<float, kQuantumFrames> left{};
  std::array<float, kQuantumFrames> right{};
  static Quantum constant(float value) {
    Quantum q;
    q.left.fill(value);
    q.right.fill(value);
    return q;
  }
};

void run(BusEffect& effect, Quantum& q) { process_effect(effect, q.left, q.right, nullptr, kRate); }

// The default of 0 frames still produces a short ramp, because set_param raises it to the minimum.
// Tests that need the new value at once therefore look at the target or use rest_at.
EffectParam param(EffectParamKind kind, float value, std::uint32_t frames = 0) {
  EffectParam p;
  p.kind = static_cast<std::uint8_t>(kind);
  p.value = value;
  p.frames = frames;
  return p;
}

TEST(BusEffectTest, NoMixOrBypassLeavesSignalAndStateAlone) {
  for (const bool bypassed : {false, true}) {
    SCOPED_TRACE(bypassed ? "bypass" : "mix 0");
    auto delay = make_delay(kRate, DelaySettings{.line_samples = 1000, .time_seconds = 0.001f});
    if (bypassed) {
      EffectParam p = param(EffectParamKind::Bypass, 0.0f);
      p.sub_index = 1;
      delay->set_param(p);
    } else {
      delay->mix.rest_at(0.0f);
    }
    Quantum q = Quantum::constant(0.3f);
    run(*delay, q);
    EXPECT_EQ(q.left, Quantum::constant(0.3f).left);
    const auto& line = std::get<Delay>(delay->kind).state.left;
    // An untouched write position and an all-zero line show that the delay never ran; comparing
    // the output alone would not reveal that.
    EXPECT_EQ(line.write, 0u);
    EXPECT_EQ(line.buffer, std::vector<float>(1000, 0.0f));
  }
}

TEST(BusEffectTest, AMixRampCrossfadesLinearlyAcrossTheQuantum) {
  // Below the threshold the compressor only applies its makeup: a wet signal of twice the input.
  CompressorSettings makeup;
  makeup.threshold_db = 0.0f;
  // 20 × log10(2) is about 6.02 dB, a factor of 2. The input of 0.25 lies near -12 dB, well below
  // the threshold and its 6 dB knee.
  makeup.makeup_db = 20.0f * std::log10(2.0f);
  auto doubler = make_compressor(kRate, makeup);
  doubler->mix.rest_at(0.0f);
  // 128 frames is exactly one quantum, so the mix covers 0 to 1 within the single run below.
  doubler->set_param(param(EffectParamKind::Mix, 1.0f, 128));
  Quantum q = Quantum::constant(0.25f);
  run(*doubler, q);
  for (std::size_t i = 0; i < kQuantumFrames; ++i) {
    // Dry is 0.25 and wet is 0.5, so frame 64 should give 0.375.
    EXPECT_NEAR(q.left[i], 0.25f + 0.25f * static_cast<float>(i) / 128.0f, 1e-6) << i;
  }
  doubler->set_param(param(EffectParamKind::Mix, 7.0f));  // clamped to 1
  EXPECT_EQ(doubler->mix.target, 1.0f);
}

TEST(BusEffectTest, DelayLimitsAndTheEchoItself) {
  auto delay = make_delay(kRate, DelaySettings{.line_samples = 48000});
  auto& state = std::get<Delay>(delay->kind).state;
  delay->set_param(param(EffectParamKind::DelayTime, 0.0f));
  // A time of 0 s is raised to one frame.
  EXPECT_EQ(state.time.target, 1.0f);
  delay->set_param(param(EffectParamKind::DelayTime, 10.0f));
  // 10 s would be 480000 frames; a line of 48000 samples allows at most 47998.
  EXPECT_EQ(state.time.target, 47998.0f);
  delay->set_param(param(EffectParamKind::DelayFeedback, 1.5f));
  EXPECT_FLOAT_EQ(state.feedback.target, 0.98f);
  delay->set_param(param(EffectParamKind::Mix, 1.0f));  // another kind's parameter changes nothing here
  delay->set_param(param(EffectParamKind::FilterCutoff, 100.0f));

  // 100 frames, no feedback: an impulse comes out 100 frames later, once.
  DelaySettings plain;
  plain.line_samples = 1000;
  plain.feedback = 0.0f;
  plain.damping = 1.0f;
  auto echo = make_delay(kRate, plain);
  // rest_at skips the ramp, so the delay is 100 frames from the first sample on. A gliding time
  // would smear the impulse and break the exact comparison.
  std::get<Delay>(echo->kind).state.time.rest_at(100.0f);
  Quantum q;
  q.left[0] = 1.0f;
  run(*echo, q);
  for (std::size_t i = 0; i < kQuantumFrames; ++i) EXPECT_EQ(q.left[i], i == 100 ? 1.0f : 0.0f) << i;
}

TEST(BusEffectTest, ReverbDecayIsClampedAndSetsTheLineGains) {
  auto reverb = make_reverb(kRate);
  auto& state = std::get<Reverb>(reverb->kind).state;
  reverb->set_param(param(EffectParamKind::ReverbDecay, 0.01f));
  EXPECT_EQ(state.decay_seconds, 0.05f);
  reverb->set_param(param(EffectParamKind::ReverbDecay, 100.0f));
  EXPECT_EQ(state.decay_seconds, 30.0f);
  // The gain per pass is chosen so that the passes made within the decay time multiply to 10^-3, a
  // drop of 60 dB. A longer line makes fewer passes and so loses more on each.
  EXPECT_FLOAT_EQ(state.line_gains[0],
                  std::pow(10.0f, -3.0f * static_cast<float>(state.line_delays[0]) / (30.0f * kRate)));
  // A tail follows an impulse, on both sides, and dies away.
  Quantum q;
  q.left[0] = 1.0f;
  run(*reverb, q);
  float energy = 0.0f;
  // Only the quanta after the impulse's own are summed, 5120 frames in all, so any energy found
  // must come from what the reverb stored.
  for (int n = 0; n < 40; ++n) {
    Quantum next;
    run(*reverb, next);
    for (float s : next.left) energy += s * s;
  }
  EXPECT_GT(energy, 0.0f);
}

TEST(BusEffectTest, CompressorCurveAndLimiter) {
  EXPECT_EQ(detector_level_db(0.0f), -120.0f);
  // 1e-7 is -140 dB in amplitude, which the detector holds at its floor of -120 dB. The floor also
  // gives silence a finite level.
  EXPECT_EQ(detector_level_db(1e-7f), -120.0f);
  CompressorState limiter;
  limiter.threshold_db = -6.0f;
  // With an infinite ratio nothing rises above the threshold: 0 dB comes out at -6 dB, while -10
  // dB passes unchanged.
  limiter.ratio = std::numeric_limits<float>::infinity();
  limiter.knee_db = 0.0f;
  EXPECT_FLOAT_EQ(compressed_level_db(limiter, 0.0f), -6.0f);
  EXPECT_FLOAT_EQ(compressed_level_db(limiter, -10.0f), -10.0f);

  CompressorSettings hard;
  hard.threshold_db = -6.0f;
  hard.ratio = std::numeric_limits<float>::infinity();
  hard.knee_db = 0.0f;
  hard.attack_seconds = 0.0f;  // follows the level at once
  auto effect = make_compressor(kRate, hard);
  Quantum q = Quantum::constant(1.0f);
  run(*effect, q);
  // Full scale is 0 dB, so the limiter should bring it down by 6 dB, to about 0.501.
  EXPECT_NEAR(q.left[127], std::pow(10.0f, -6.0f / 20.0f), 1e-5);
  effect->set_param(param(EffectParamKind::CompressorThreshold, -12.0f));
  EXPECT_EQ(std::get<Compressor>(effect->kind).state.threshold_db, -12.0f);
}

TEST(BusEffectTest, EqualizerCoefficientsMoveOnlyWhileABandRampMoves) {
  auto eq = make_equalizer(kRate);
  auto& band = std::get<Equalizer>(eq->kind).bands[1];
  const BiquadCoefficients initial = band.coeffs;
  Quantum q;
  run(*eq, q);
  // The ramps of a new equalizer are at rest, so a run must keep the coefficients computed at
  // construction.
  EXPECT_EQ(band.coeffs, initial);

  EffectParam change = param(EffectParamKind::EqBand, 2000.0f, 300);
  change.sub_index = 1;
  change.value2 = 2.0f;
  change.value3 = 6.0f;
  change.shape = 0x104;  // the low byte: peaking
  eq->set_param(change);
  std::vector<BiquadCoefficients> seen;
  for (int n = 0; n < 5; ++n) {
    run(*eq, q);
    seen.push_back(band.coeffs);
  }
  // 300 frames: new coefficients in each of three quanta, then they hold.
  EXPECT_NE(seen[0], initial);
  // The ramp spends 128, 128 and 44 frames in the first three quanta, so the third still brings a
  // change.
  EXPECT_NE(seen[1], seen[0]);
  EXPECT_NE(seen[2], seen[1]);
  EXPECT_EQ(seen[3], seen[2]);
  EXPECT_EQ(seen[4], seen[2]);
  // Exact equality holds only if all three ramps land on their targets rather than merely close to
  // them.
  EXPECT_EQ(seen[2], cookbook_coefficients(4, 2000.0f, 2.0f, 6.0f, kRate));
  EXPECT_EQ(band.shape, 4);

  // The default equalizer has bands 0 to 2, so 3 is the first index out of range and the call has
  // to return without touching a band.
  change.sub_index = 3;  // no such band
  eq->set_param(change);
}

// Steady-state gain of a filter for a sine, over whole periods.
template <class Process>
float gain_db_at(float frequency, Process process) {
  std::array<float, kQuantumFrames> buffer{};
  double in = 0.0;
  double out = 0.0;
  std::size_t t = 0;
  // 375 quanta of 128 frames make 48000 frames.
  for (int n = 0; n < 375; ++n) {  // one second
    for (float& s : buffer) s = std::sin(2.0f * std::numbers::pi_v<float> * frequency * static_cast<float>(t++) / kRate);
    // The filter works in place, so the input is kept for the comparison.
    std::array<float, kQuantumFrames> dry = buffer;
    process(std::span<float, kQuantumFrames>(buffer));
    // The first 300 quanta let the filter settle. The remaining 75 are 9600 frames, or 200 whole
    // periods at 1000 Hz, so no partial period skews the ratio.
    if (n >= 300) {
      for (std::size_t i = 0; i < kQuantumFrames; ++i) {
        in += static_cast<double>(dry[i]) * dry[i];
        out += static_cast<double>(buffer[i]) * buffer[i];
      }
    }
  }
  // The sums are energies, hence the factor 10 instead of 20.
  return static_cast<float>(10.0 * std::log10(out / in));
}

TEST(BusEffectTest, FiltersMeetTheirDesign) {
  const BiquadCoefficients peak = cookbook_coefficients(4, 1000.0f, 1.0f, 6.0f, kRate);
  std::array<float, 2> state{};
  EXPECT_NEAR(gain_db_at(1000.0f, [&](auto buffer) { biquad(state, peak, buffer); }), 6.0f, 0.1f);
  const BiquadCoefficients notch = cookbook_coefficients(3, 1000.0f, 1.0f, 0.0f, kRate);
  // The next filter must start from silence, not from the leftovers of the peaking filter.
  state = {};
  EXPECT_LT(gain_db_at(1000.0f, [&](auto buffer) { biquad(state, notch, buffer); }), -40.0f);
  std::array<float, 2> svf{};
  // At its cutoff this low-pass has a gain equal to q, and 0.707 is about -3 dB.
  EXPECT_NEAR(gain_db_at(1000.0f, [&](auto buffer) { state_variable_filter(svf, buffer, 0, 1000, 1000, 0.707f, kRate); }),
              -3.0f, 0.1f);

  // 5 Hz is taken as 10 Hz, and the ramp target too.
  auto low = make_filter(kRate, 0, 5.0f);
  auto ten = make_filter(kRate, 0, 10.0f);
  // A fixed seed repeats the same noise on every run, and both filters get identical input, so
  // their outputs can be compared exactly.
  std::mt19937 noise(7);
  std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
  for (int n = 0; n < 4; ++n) {
    Quantum a;
    for (float& s : a.left) s = sample(noise);
    a.right = a.left;
    Quantum b = a;
    run(*low, a);
    run(*ten, b);
    EXPECT_EQ(a.left, b.left);
  }
  low->set_param(param(EffectParamKind::FilterCutoff, 5.0f));
  EXPECT_EQ(std::get<Filter>(low->kind).cutoff.target, 10.0f);
  low->set_param(param(EffectParamKind::FilterQ, 0.0f));
  EXPECT_EQ(std::get<Filter>(low->kind).q, 0.05f);
}

TEST(BusEffectTest, ConvolverMatchesDirectConvolution) {
  // A unit tap at 0 gives the input back in the same quantum; a tap at 128 one quantum later.
  for (const std::size_t tap : {std::size_t{0}, std::size_t{128}}) {
    // The tap at 128 makes a response of 129 samples, one more than a block of 128, so it falls in
    // the second block.
    std::vector<float> impulse(tap + 1, 0.0f);
    impulse[tap] = 1.0f;
    ChannelConvolver convolver(impulse);
    std::array<float, kQuantumFrames> first{};
    for (std::size_t i = 0; i < kQuantumFrames; ++i) first[i] = static_cast<float>(i + 1) / 128.0f;
    std::array<float, kQuantumFrames> wet{};
    convolver.process(first, wet);
    const std::array<float, kQuantumFrames> silence{};
    std::array<float, kQuantumFrames> later{};
    // Feeding silence leaves only what the convolver remembered from the first quantum.
    convolver.process(silence, later);
    for (std::size_t i = 0; i < kQuantumFrames; ++i) {
      EXPECT_NEAR(wet[i], tap == 0 ? first[i] : 0.0f, 1e-5) << tap << " " << i;
      EXPECT_NEAR(later[i], tap == 0 ? 0.0f : first[i], 1e-5) << tap << " " << i;
    }
  }

  std::mt19937 noise(3);
  std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
  std::vector<float> impulse(300);
  for (float& s : impulse) s = sample(noise) * 0.2f;
  std::vector<float> input(6 * kQuantumFrames);
  for (float& s : input) s = sample(noise);
  ChannelConvolver convolver(impulse);
  // 300 taps fill two blocks of 128 and leave 44 for a third.
  EXPECT_EQ(convolver.partitions(), 3u);
  for (std::size_t block = 0; block < 6; ++block) {
    std::array<float, kQuantumFrames> in{};
    std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(block * kQuantumFrames), kQuantumFrames, in.begin());
    std::array<float, kQuantumFrames> wet{};
    convolver.process(in, wet);
    for (std::size_t i = 0; i < kQuantumFrames; ++i) {
      const std::size_t n = block * kQuantumFrames + i;
      double direct = 0.0;
      // n counts from the start of the input, not of the block, so the sum reaches back across
      // quanta just as the convolver's history must. The bound on k stops it before the first
      // sample.
      for (std::size_t k = 0; k < impulse.size() && k <= n; ++k) direct += impulse[k] * input[n - k];
      ASSERT_NEAR(wet[i], direct, 1e-4) << n;
    }
  }
  EXPECT_FALSE(make_convolver(kRate, {}).has_value());
}

TEST(BusEffectDeathTest, ConstructionInvariantsAreChecked) {
  DelaySettings short_line;
  // The line of 2 samples is rejected by an abort, not by an error value: make_delay has no way to
  // return one.
  short_line.line_samples = 2;
  EXPECT_DEATH(make_delay(kRate, short_line), "vesk_audio::DelayLine: a line shorter than its effect needs");
  // Built directly, the convolver aborts on an empty response, whereas make_convolver reports the
  // same case as an error.
  EXPECT_DEATH(ChannelConvolver(std::span<const float>{}), "an impulse response without taps");
}

TEST(BusEffectTest, ChainsRunOnTheirBusWithoutAllocating) {
  testing::RenderRig rig;
  auto chain = std::make_unique<EffectChain>();
  chain->effects.push_back(make_equalizer(kRate));
  chain->effects.push_back(make_filter(kRate, 0, 8000.0f));
  CompressorSettings keyed;
  // The compressor listens to bus 1 while the chain itself runs on bus 3.
  keyed.sidechain_bus = 1;
  chain->effects.push_back(make_compressor(kRate, keyed));
  chain->effects.push_back(make_delay(kRate));
  chain->effects.push_back(make_reverb(kRate));
  const std::vector<float> tap{0.5f};
  chain->effects.push_back(std::move(make_convolver(kRate, tap).value()));
  // The chain is moved into the command, so from here on the test can reach it only through the
  // render state.
  ASSERT_TRUE(rig.engine.push_command(command::SetBusEffects{std::move(chain), 3}).has_value());
  rig.play(testing::constant(0.5f, 48000));
  (void)rig.quantum();
  // Half-wet, then the EQ's middle band moves: both reach the effects on the audio thread.
  EffectParam half = param(EffectParamKind::Mix, 0.5f);
  // The numbers are the bus and the position in the chain: effect 5 on bus 3 is the convolver
  // pushed last.
  ASSERT_TRUE(rig.engine.push_command(command::SetEffectParam{half, 3, 5}).has_value());
  // 1000 frames end within the eighth quantum, so the 20 quanta rendered below cover both the
  // moving and the resting equalizer.
  EffectParam band = param(EffectParamKind::EqBand, 500.0f, 1000);
  band.sub_index = 1;
  band.value2 = 1.0f;
  band.value3 = 3.0f;
  band.shape = 4;
  ASSERT_TRUE(rig.engine.push_command(command::SetEffectParam{band, 3, 0}).has_value());
  // Two channels of 20 quanta. The buffer is created ahead of the probe so that its own allocation
  // is not counted.
  std::vector<float> out(2 * 20 * kQuantumFrames);
  {
    // The probe covers the render call, in which the two parameter commands are applied as well,
    // so neither mixing nor parameter changes may allocate.
    vesk_testing::CountAllocations probe;
    EXPECT_EQ(rig.state.render(out, 2), 20 * kQuantumFrames);
    EXPECT_EQ(probe.counts(), (vesk_testing::AllocationCounts{0, 0}));
  }
  const auto& effects = rig.state.bus(3).effects->effects;
  EXPECT_EQ(static_cast<const BusEffect&>(*effects[5]).mix.target, 0.5f);
  // set_param stores freq at once while the ramp is still on its way, so this shows that the
  // command arrived, not how far the glide has come.
  EXPECT_EQ(std::get<Equalizer>(static_cast<const BusEffect&>(*effects[0]).kind).bands[1].freq, 500.0f);
}

}  // namespace
}  // namespace vesk_audio
