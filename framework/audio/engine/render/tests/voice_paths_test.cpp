#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/audio/engine/render/tests/render_rig.h"

namespace vesk_audio {
namespace {

using testing::constant;
using testing::RenderRig;
using testing::small_config;

std::shared_ptr<const SampleData> counting(std::size_t frames) {
  SampleData data{{}, 48000, 1};
  for (std::size_t i = 0; i < frames; ++i) data.samples.push_back(static_cast<float>(i) / 1000.0f);
  return std::make_shared<const SampleData>(std::move(data));
}

TEST(VoicePathsTest, LoopRegionsAndSeeks) {
  struct Case {
    const char* name;
    std::uint64_t loop_start, loop_end;
    std::vector<float> first_frames;  // frame values of the first output frames
  };
  // A 4-frame sample 0, 1, 2, 3 (in thousandths).
  const std::vector<Case> cases = {
      {"end 0 loops the whole sample", 0, 0, {0, 1, 2, 3, 0, 1}},
      {"a region", 1, 3, {0, 1, 2, 1, 2, 1}},
      {"start past the end is pulled back", 9, 3, {0, 1, 2, 2, 2, 2}},
      {"end past the sample is the sample end", 2, 99, {0, 1, 2, 3, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderRig rig;
    PlayParams params = RenderRig::ui();
    params.looping = true;
    params.loop_start = c.loop_start;
    params.loop_end = c.loop_end;
    rig.play(counting(4), params);
    const auto out = rig.quantum();
    for (std::size_t i = 0; i < c.first_frames.size(); ++i) {
      EXPECT_FLOAT_EQ(out[2 * i], c.first_frames[i] / 1000.0f) << i;
    }
  }

  // A seek past the end of a sample that does not loop finishes it in the next quantum.
  RenderRig rig;
  const VoiceId voice = rig.play(counting(1000));
  (void)rig.quantum();
  ASSERT_TRUE(rig.engine.control_voice(voice, voice_control::Seek{5000}).has_value());
  EXPECT_EQ(rig.quantum(), std::vector<float>(2 * kQuantumFrames, 0.0f));
  EXPECT_EQ(rig.state.voice(voice.slot()).state, VoiceState::Free);

  // A play with a start frame begins there.
  PlayParams later = RenderRig::ui();
  later.start_frame = 500;
  rig.play(counting(1000), later);
  EXPECT_FLOAT_EQ(rig.quantum()[0], 0.5f);
}

TEST(VoicePathsTest, SendsFadeInFromSilenceAndSwitchOff) {
  RenderRig rig;
  PlayParams sfx = RenderRig::ui();
  sfx.bus = BusId{1};
  const VoiceId voice = rig.play(constant(0.25f, 100000), sfx);
  EXPECT_EQ(rig.quantum()[2 * 100], 0.25f);
  // A send of the voice's output into music doubles what reaches the master, gliding in.
  ASSERT_TRUE(rig.engine.control_voice(voice, voice_control::SetSend{0, AuxSend{1.0f, BusId{2}}, 0.0f}).has_value());
  const auto rising = rig.quantum();
  EXPECT_EQ(rising[0], 0.25f);  // from silence, not a jump
  EXPECT_GT(rising[2 * 127], 0.49f);
  EXPECT_FLOAT_EQ(rig.quantum()[0], 0.5f);
  ASSERT_TRUE(rig.engine.control_voice(voice, voice_control::SetSend{0, std::nullopt, 0.0f}).has_value());
  EXPECT_EQ(rig.quantum()[0], 0.25f);
}

TEST(VoicePathsTest, ResumeFadesBackIn) {
  RenderRig rig;
  const VoiceId voice = rig.play(constant(0.5f, 100000));
  ASSERT_TRUE(rig.engine.control_voice(voice, voice_control::Pause{0.0f}).has_value());
  (void)rig.quantum();
  ASSERT_EQ(rig.state.voice(voice.slot()).state, VoiceState::Paused);
  ASSERT_TRUE(rig.engine.control_voice(voice, voice_control::Resume{0.0f}).has_value());
  const auto out = rig.quantum();
  EXPECT_EQ(rig.state.voice(voice.slot()).state, VoiceState::Playing);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(rig.quantum()[0], 0.5f);
}

// Records the calls the render step makes and answers with a fixed signal.
class RecordingSpatializer : public Spatializer {
 public:
  explicit RecordingSpatializer(std::vector<int>& resets) : resets_(resets) {}
  void reset_voice(std::uint16_t voice) override { resets_.push_back(voice); }
  void process(std::uint16_t, std::span<const float, kQuantumFrames> input, const std::array<float, 3>&,
               std::span<float, kQuantumFrames> left, std::span<float, kQuantumFrames> right) override {
    for (std::size_t i = 0; i < kQuantumFrames; ++i) {
      left[i] = input[i];
      right[i] = 0.0f;
    }
  }

 private:
  std::vector<int>& resets_;
};

class RecordingHrirSet : public HrirSet {
 public:
  explicit RecordingHrirSet(std::vector<int>& resets) : resets_(resets) {}
  std::uint32_t sample_rate() const override { return 48000; }
  std::unique_ptr<Spatializer> make_spatializer(std::uint64_t) override {
    return std::make_unique<RecordingSpatializer>(resets_);
  }

 private:
  std::vector<int>& resets_;
};

// An engine with two spatializer voices whose resets land in `resets`.
EngineConfig with_spatializer(std::vector<int>& resets) {
  EngineConfig config = small_config();
  config.hrir_set = std::make_shared<RecordingHrirSet>(resets);
  config.spatial_voices = 2;
  return config;
}

TEST(VoicePathsTest, SpatialVoicesArePannedOrHandedToTheSpatializer) {
  std::vector<int> resets;
  RenderRig rig(with_spatializer(resets));

  // At the listener: centred by the built-in panner, cos 45° on each side.
  PlayParams panned = RenderRig::ui();
  panned.spatial = SpatialParams{};
  rig.play(constant(0.5f, 128), panned);  // ends with this quantum
  auto out = rig.quantum();
  EXPECT_NEAR(out[0], 0.5f * std::cos(0.7853982f), 1e-6);
  EXPECT_NEAR(out[1], 0.5f * std::sin(0.7853982f), 1e-6);
  EXPECT_TRUE(resets.empty());

  PlayParams binaural = panned;
  binaural.spatial->use_spatializer = true;
  rig.play(constant(0.25f, 200), binaural);
  out = rig.quantum();
  EXPECT_EQ(resets, std::vector<int>{0});  // reset as it starts
  EXPECT_FLOAT_EQ(out[0], 0.25f);  // the spatializer's output: all left
  EXPECT_EQ(out[1], 0.0f);
  (void)rig.quantum();  // 200 frames: ended and released
  EXPECT_EQ(resets, (std::vector<int>{0, 0}));
}

TEST(VoicePathsTest, TheSpatializerForgetsAVoiceItsSlotIsReplacedOn) {
  std::vector<int> resets;
  RenderRig rig(with_spatializer(resets));
  PlayParams binaural = RenderRig::ui();
  binaural.spatial = SpatialParams{};
  binaural.spatial->use_spatializer = true;
  rig.play(constant(0.25f, 48000), binaural);
  (void)rig.quantum();
  EXPECT_EQ(resets, std::vector<int>{0});
  // A Play into the busy slot replaces the voice: its spatializer voice is reset for the old
  // voice and again for the new one.
  command::Play replace;
  replace.source = VoiceSource::sample(constant(0.5f, 48000));
  replace.spatial = binaural.spatial;
  replace.spatializer = 1;
  replace.spatializer_voice = 1;
  replace.bus = 3;
  replace.slot = 0;
  replace.generation = 7;
  ASSERT_TRUE(rig.engine.push_command(std::move(replace)).has_value());
  const auto out = rig.quantum();
  EXPECT_EQ(resets, (std::vector<int>{0, 0, 1}));
  EXPECT_FLOAT_EQ(out[0], 0.5f);  // the spatializer's output replaces the panner's
  EXPECT_EQ(out[1], 0.0f);
}

}  // namespace
}  // namespace vesk_audio
