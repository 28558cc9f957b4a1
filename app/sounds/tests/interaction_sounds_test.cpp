#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/sounds/interaction_sounds.h"
#include "framework/audio/device/in_process_host.h"

namespace murmel_app {
namespace {

using namespace std::chrono_literals;

TEST(CueTones, HaveTheirLengthsFadesAndLevels) {
  const struct {
    std::uint8_t tone;
    std::size_t samples;
    float gain;
  } cases[] = {{0, 3360, 0.18f}, {1, 3360, 0.15f}, {2, 7680, 0.18f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.tone));
    const auto samples = cue_tone(c.tone);
    ASSERT_EQ(samples.size(), c.samples);
    // The envelope is 0 at the first sample and 1/240 at the last.
    EXPECT_EQ(samples.front(), 0.0f);
    EXPECT_NE(samples.back(), 0.0f);
    EXPECT_LE(std::abs(samples.back()), c.gain / 240.0f);
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    EXPECT_LE(peak, c.gain);
    EXPECT_GT(peak, c.gain * 0.95f);
  }
}

struct SoundsRig {
  std::shared_ptr<vesk_audio::InProcessHost> host = std::make_shared<vesk_audio::InProcessHost>();
  std::shared_ptr<vesk::ManualClock> clock = std::make_shared<vesk::ManualClock>();
  std::shared_ptr<vesk_audio::InProcessDevice> speakers;

  void add_speakers() {
    speakers = host->add_device(vesk_audio::ScriptedDevice{.identifier = "speakers",
                                                           .name = "Speakers",
                                                           .input = false,
                                                           .output = true});
    host->set_default_output("speakers");
  }
  float loudest_of_next_buffer() {
    const auto buffer = speakers->pull<float>(2 * 960);
    if (!buffer) return -1.0f;
    float peak = 0.0f;
    for (float s : *buffer) peak = std::max(peak, std::abs(s));
    return peak;
  }
};

TEST(InteractionSounds, OpenOnTheFirstToneStayOpenWhileUsedAndCloseAfterMoreThanThreeIdleSeconds) {
  SoundsRig rig;
  rig.add_speakers();
  InteractionSounds sounds(rig.host, rig.clock);
  sounds.release_idle_sounds();  // a closed player stays as it is
  EXPECT_FALSE(sounds.engine_open());
  EXPECT_EQ(rig.speakers->builds(), 0u);

  sounds.play_sound(0);
  ASSERT_TRUE(sounds.engine_open());
  EXPECT_GT(rig.loudest_of_next_buffer(), 0.01f);

  rig.clock->advance(1s);
  sounds.play_sound(1);
  EXPECT_EQ(rig.speakers->builds(), 1u);

  rig.clock->advance(3s);
  sounds.release_idle_sounds();  // exactly 3 s still counts as recent
  EXPECT_TRUE(sounds.engine_open());
  rig.clock->advance(1ns);
  sounds.release_idle_sounds();
  EXPECT_FALSE(sounds.engine_open());
  rig.speakers->wait_until_released();
  EXPECT_FALSE(rig.speakers->output_streaming());

  sounds.play_sound(2);
  EXPECT_TRUE(sounds.engine_open());
  EXPECT_EQ(rig.speakers->builds(), 2u);
  EXPECT_GT(rig.loudest_of_next_buffer(), 0.01f);
}

TEST(InteractionSounds, WithoutAnOutputDeviceStaySilentAndClosed) {
  SoundsRig rig;
  InteractionSounds sounds(rig.host, rig.clock);
  for (std::uint8_t tone : {0, 1, 2, 0}) {
    sounds.play_sound(tone);
    EXPECT_FALSE(sounds.engine_open());
  }
}

}  // namespace
}  // namespace murmel_app
