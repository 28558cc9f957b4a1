#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "framework/audio/engine/audio_engine.h"
#include "framework/audio/engine/render/render_state.h"
#include "framework/audio/engine/render/tests/render_rig.h"
#include "framework/testing/alloc/count_allocations.h"

namespace vesk_audio {
namespace {

using testing::constant;
using testing::RenderRig;
using testing::small_config;
constexpr float kCentre = 1.0f;  // plain voices are not panned

// A Play for a slot the render step does not have: it only sends its source back.
command::Play stray_play() {
  command::Play play;
  play.slot = 1000;
  return play;
}

TEST(RenderTest, OutputIsFittedToTheDeviceChannels) {
  RenderRig rig;
  rig.play(constant(0.5f, 100000, 2, 0.25f), [] {
    PlayParams p = RenderRig::ui();
    p.looping = true;
    return p;
  }());

  std::vector<float> stereo(1000);
  EXPECT_EQ(rig.state.render(stereo, 2), 500u);
  EXPECT_EQ(stereo[0], 0.5f);
  EXPECT_EQ(stereo[1], 0.25f);

  std::vector<float> odd(5);
  EXPECT_EQ(rig.state.render(odd, 2), 3u);
  EXPECT_EQ(odd[3], 0.25f);
  EXPECT_EQ(odd[4], 0.375f);  // the last frame's only sample is the average

  std::vector<float> six(12);
  EXPECT_EQ(rig.state.render(six, 6), 2u);
  EXPECT_EQ(six, (std::vector<float>{0.5f, 0.25f, 0, 0, 0, 0, 0.5f, 0.25f, 0, 0, 0, 0}));

  std::vector<float> mono(3);
  EXPECT_EQ(rig.state.render(mono, 0), 3u);  // 0 channels counts as 1
  EXPECT_EQ(mono, (std::vector<float>(3, 0.375f)));
  EXPECT_EQ(rig.engine.stats().frames_delivered.load(), 500u + 3u + 2u + 3u);
}

TEST(RenderTest, ADelayedSampleStartsInsideItsQuantum) {
  RenderRig rig;
  (void)rig.quantum();  // now = 128
  PlayParams params = RenderRig::ui();
  params.start_at = 128 + 128 + 50;
  rig.play(constant(0.5f, 1000), params);
  const auto early = rig.quantum();  // 128..255: not started
  EXPECT_EQ(early, std::vector<float>(2 * kQuantumFrames, 0.0f));
  const auto out = rig.quantum();
  for (std::size_t i = 0; i < 50; ++i) EXPECT_EQ(out[2 * i], 0.0f) << i;
  for (std::size_t i = 50; i < kQuantumFrames; ++i) EXPECT_EQ(out[2 * i], 0.5f * kCentre) << i;
}

TEST(RenderTest, RampsFromCommandsHaveTheirLengths) {
  RenderRig rig;
  const VoiceId voice = rig.play(constant(0.5f, 100000));
  (void)rig.quantum();
  // A gain change over 10 frames glides over 64: the next quantum is a straight line to 0.25.
  ASSERT_TRUE(rig.engine.control_voice(voice, voice_control::SetGain{0.5f, 10.0f / 48000}).has_value());
  const auto out = rig.quantum();
  EXPECT_EQ(rig.state.voice(voice.slot()).gain.length, 64u);
  EXPECT_EQ(out[0], 0.5f);
  EXPECT_LT(out[2 * 127], 0.26f);
  EXPECT_GT(out[2 * 64], 0.25f);  // a line across the quantum, not a step at frame 64

  struct RateCase {
    float pitch;
    double reached;
  };
  for (const RateCase c : {RateCase{2.0f, 2.0}, RateCase{10.0f, 4.0}}) {
    ASSERT_TRUE(rig.engine.control_voice(voice, voice_control::SetPitch{c.pitch, 0.0f}).has_value());
    (void)rig.quantum();
    EXPECT_EQ(rig.state.voice(voice.slot()).rate_now, c.reached);  // 0 frames: at once
  }
  // Below the floor the render step holds 0.01.
  ASSERT_TRUE(rig.engine.push_command(command::SetRate{voice.slot(), voice.generation(), 0.0f, 0}).has_value());
  (void)rig.quantum();
  EXPECT_NEAR(rig.state.voice(voice.slot()).rate_now, 0.01, 1e-9);
}

TEST(RenderTest, PauseFadesOutAndStopOnAPausedVoiceIsSilentAtOnce) {
  RenderRig rig;
  const VoiceId voice = rig.play(constant(0.5f, 100000));
  (void)rig.quantum();
  ASSERT_TRUE(rig.engine.control_voice(voice, voice_control::Pause{0.0f}).has_value());
  const auto fading = rig.quantum();  // 64-frame fade drawn as a line across the quantum
  EXPECT_EQ(fading[0], 0.5f);
  EXPECT_EQ(fading[2 * 127] < 0.01f, true);
  EXPECT_EQ(rig.state.voice(voice.slot()).state, VoiceState::Paused);
  EXPECT_EQ(rig.quantum(), std::vector<float>(2 * kQuantumFrames, 0.0f));

  ASSERT_TRUE(rig.engine.control_voice(voice, voice_control::Stop{1.0f}).has_value());
  EXPECT_EQ(rig.quantum(), std::vector<float>(2 * kQuantumFrames, 0.0f));
  EXPECT_EQ(rig.state.voice(voice.slot()).state, VoiceState::Free);
  EXPECT_EQ(rig.engine.stats().active_voices.load(), 1u);  // counted in the quantum it ended
  (void)rig.quantum();
  EXPECT_EQ(rig.engine.stats().active_voices.load(), 0u);
  // Handed back: the control side takes the slot again in a new generation.
  EXPECT_EQ(rig.play(constant(0.5f, 10)), VoiceId::from(voice.slot(), voice.generation() + 1));
}

TEST(RenderTest, AStopBeforeTheStartTimeEndsTheVoiceSilently) {
  RenderRig rig;
  PlayParams params = RenderRig::ui();
  params.start_at = 100000;
  const VoiceId voice = rig.play(constant(0.5f, 1000), params);
  ASSERT_TRUE(rig.engine.control_voice(voice, voice_control::Stop{0.0f}).has_value());
  EXPECT_EQ(rig.quantum(), std::vector<float>(2 * kQuantumFrames, 0.0f));
  EXPECT_EQ(rig.state.voice(voice.slot()).state, VoiceState::Finished);
  (void)rig.quantum();
  EXPECT_EQ(rig.state.voice(voice.slot()).state, VoiceState::Free);
}

TEST(RenderTest, SamplesEndLoopAndInterpolate) {
  RenderRig rig;
  // A 3-frame ramp, played once, then looped from frame 1.
  auto ramp = std::make_shared<const SampleData>(SampleData{{0.1f, 0.2f, 0.3f}, 48000, 1});
  const VoiceId once = rig.play(ramp);
  PlayParams looped = RenderRig::ui();
  looped.looping = true;
  looped.loop_start = 1;
  looped.bus = BusId{1};
  looped.gain = 0.0f;  // silent: only its position is read below
  rig.play(ramp, looped);
  const auto out = rig.quantum();
  EXPECT_FLOAT_EQ(out[0], 0.1f);
  EXPECT_FLOAT_EQ(out[2], 0.2f);
  EXPECT_FLOAT_EQ(out[4], 0.3f);
  EXPECT_EQ(out[6], 0.0f);
  EXPECT_EQ(rig.state.voice(once.slot()).state, VoiceState::Free);  // ended and handed back
  EXPECT_EQ(rig.state.voice(1).state, VoiceState::Playing);
  // Frames 1 and 2 loop: 128 frames from 0 end on 1 + (128 - 1) mod 2 = 2.
  EXPECT_EQ(std::get<VoiceSource::Sample>(rig.state.voice(1).source.kind).position, 2.0);

  // Half speed lands between frames: Catmull-Rom through 0.1, 0.2, 0.3 gives 0.15 at t = 0.5.
  RenderRig half;
  PlayParams slow = RenderRig::ui();
  slow.pitch = 0.5f;
  half.play(std::make_shared<const SampleData>(SampleData{{0.1f, 0.2f, 0.3f, 0.4f}, 48000, 1}), slow);
  const auto interpolated = half.quantum();
  EXPECT_FLOAT_EQ(interpolated[2], 0.15f);
  EXPECT_FLOAT_EQ(interpolated[4], 0.2f);
}

TEST(RenderTest, TheMasterIsClippedAndBusesDropNonFiniteSamples) {
  RenderRig rig;
  auto data = std::make_shared<const SampleData>(SampleData{{1.7f, -1.7f, std::nanf(""), 0.5f}, 48000, 1});
  rig.play(data);
  const auto out = rig.quantum();
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[2], -1.0f);
  // A NaN makes the whole bus sample 0 (the bus cleans before it mixes on).
  EXPECT_EQ(out[4], 0.0f);
  EXPECT_EQ(out[6], 0.5f);
}

TEST(RenderTest, BusesMixThroughTheirSendsGainsAndRouting) {
  RenderRig rig;
  PlayParams sfx = RenderRig::ui();
  sfx.bus = BusId{1};
  sfx.sends = {{0.5f, BusId{2}}};  // half into music as well
  rig.play(constant(0.25f, 100000), sfx);
  ASSERT_TRUE(rig.engine.push_command(command::SetBusGain{0.5f, 0, 2}).has_value());
  (void)rig.quantum();  // the music bus glides to 0.5 over this quantum
  const auto out = rig.quantum();
  EXPECT_FLOAT_EQ(out[0], 0.25f + 0.25f * 0.5f * 0.5f);

  // Muting the master silences everything once its ramp has run.
  ASSERT_TRUE(rig.engine.push_command(command::SetBusMute{0, 0, true}).has_value());
  (void)rig.quantum();
  EXPECT_EQ(rig.quantum(), std::vector<float>(2 * kQuantumFrames, 0.0f));
}

TEST(RenderTest, SeveralBusesToTheDeviceAllReachTheOutput) {
  RenderRig rig;
  Routing two_roots = rig.state.routing();
  two_roots.parent[4] = kDeviceOutput;  // dialog straight to the device
  ASSERT_TRUE(rig.engine.push_command(command::SetRouting{two_roots}).has_value());
  PlayParams dialog = RenderRig::ui();
  dialog.bus = BusId{4};
  rig.play(constant(0.25f, 1000), dialog);
  rig.play(constant(0.5f, 1000));
  const auto out = rig.quantum();
  EXPECT_FLOAT_EQ(out[0], 0.75f);
}

// Fills the 90-item return ring of an engine with a command capacity of 0, in two batches since
// the command ring holds 64.
void fill_returns(RenderRig& rig) {
  for (int batch = 0; batch < 2; ++batch) {
    for (int i = 0; i < 45; ++i) ASSERT_TRUE(rig.engine.push_command(stray_play()).has_value());
    (void)rig.quantum();
  }
  EXPECT_EQ(rig.engine.stats().returns_lost.load(), 0u);
}

TEST(RenderTest, AReplacedSourceThatFindsTheReturnRingFullIsCountedAndKept) {
  // A return ring of 0 + 2 × 13 + 64 = 90 items; fill it with returns the control side never reads.
  RenderRig rig(small_config(0));
  auto held = constant(0.5f, 100000);
  // Stays reachable for the leak checker: the lost reference is kept on purpose, never freed.
  static std::weak_ptr<const SampleData> kept;
  kept = held;
  const VoiceId first = rig.play(held);  // playing drains the return ring, so fill it after
  fill_returns(rig);
  command::Play replace;
  replace.source = VoiceSource::sample(constant(0.25f, 1000));
  replace.slot = first.slot();
  replace.generation = first.generation() + 1;
  replace.bus = 3;
  ASSERT_TRUE(rig.engine.push_command(std::move(replace)).has_value());
  held.reset();
  const auto out = rig.quantum();
  EXPECT_EQ(rig.engine.stats().returns_lost.load(), 1u);
  EXPECT_EQ(out[0], 0.25f);  // the new voice plays
  EXPECT_FALSE(kept.expired());  // and the old data was not freed on the audio thread
}

class CountedEffect : public Effect {
 public:
  ~CountedEffect() override { ++destroyed; }
  void process(std::span<float, kQuantumFrames>, std::span<float, kQuantumFrames>, float, const Sidechain*) override {}
  void set_param(const EffectParam&) override {}
  static inline int destroyed = 0;
};

std::unique_ptr<EffectChain> counted_chain() {
  auto chain = std::make_unique<EffectChain>();
  chain->effects.push_back(std::make_unique<CountedEffect>());
  return chain;
}

TEST(RenderTest, EffectChainsComeBackOrAreParkedOnce) {
  RenderRig rig(small_config(0));
  fill_returns(rig);
  CountedEffect::destroyed = 0;
  auto second = counted_chain();
  // Stays reachable for the leak checker: a chain that finds no room is kept on purpose.
  static EffectChain* lost = nullptr;
  lost = second.get();
  ASSERT_TRUE(rig.engine.push_command(command::SetBusEffects{counted_chain(), 2}).has_value());
  ASSERT_TRUE(rig.engine.push_command(command::SetBusEffects{std::move(second), 2}).has_value());
  ASSERT_TRUE(rig.engine.push_command(command::SetBusEffects{counted_chain(), 2}).has_value());
  (void)rig.quantum();
  // The first chain was parked when the second replaced it; the second, replaced by the third,
  // found the parking spot taken.
  EXPECT_EQ(rig.engine.stats().returns_lost.load(), 1u);
  EXPECT_EQ(CountedEffect::destroyed, 0);  // nothing freed on the audio thread
  rig.engine.drain_returns();
  EXPECT_EQ(CountedEffect::destroyed, 0);
  (void)rig.quantum();  // room again: the parked chain goes back
  rig.engine.drain_returns();
  EXPECT_EQ(CountedEffect::destroyed, 1);
  EXPECT_EQ(rig.engine.stats().returns_lost.load(), 1u);
  EXPECT_EQ(lost->effects.size(), 1u);
}

TEST(RenderTest, RenderingAllocatesAndFreesNothing) {
  RenderRig rig;
  {
    vesk_testing::CountAllocations probe;
    void* volatile p = ::operator new(16);
    ::operator delete(p);
    ASSERT_EQ(probe.counts(), (vesk_testing::AllocationCounts{1, 1}));
  }
  const VoiceId a = rig.play(constant(0.5f, 300));
  PlayParams params = RenderRig::ui();
  params.fade_in = 0.01f;
  params.sends = {{0.5f, BusId{2}}};
  params.pitch = 1.3f;
  const VoiceId b = rig.play(constant(0.5f, 100000, 2), params);
  ASSERT_TRUE(rig.engine.control_voice(b, voice_control::SetGain{0.2f, 0.1f}).has_value());
  ASSERT_TRUE(rig.engine.push_command(command::SetBusEffects{std::make_unique<EffectChain>(), 2}).has_value());
  ASSERT_TRUE(rig.engine.push_command(command::SetBusEffects{std::make_unique<EffectChain>(), 2}).has_value());
  std::vector<float> out(3000);
  {
    vesk_testing::CountAllocations count;
    rig.state.render(out, 2);  // a ends and goes back; a chain goes back
    EXPECT_EQ(count.counts(), vesk_testing::AllocationCounts{});
  }
  ASSERT_TRUE(rig.engine.control_voice(b, voice_control::Stop{0.0f}).has_value());
  {
    vesk_testing::CountAllocations count;
    rig.state.render(out, 2);
    EXPECT_EQ(count.counts(), vesk_testing::AllocationCounts{});
  }
  EXPECT_EQ(rig.state.voice(a.slot()).state, VoiceState::Free);
  EXPECT_EQ(rig.state.voice(b.slot()).state, VoiceState::Free);
}

}  // namespace
}  // namespace vesk_audio
