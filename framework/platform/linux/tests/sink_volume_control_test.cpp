// The sink control against a private sound server with a null sink.
#include <gtest/gtest.h>

#include "framework/platform/audio_ducker.h"
#include "framework/platform/linux/sink_volume_control.h"
#include "framework/testing/pulse_server.h"
#include "framework/testing/scratch_dir.h"

namespace vesk_platform {
namespace {

// The id is the prefix "pulseaudio:" followed by the sink's name. The tests pass it in as a target
// and also compare it with what default_output and attenuate return.
const AudioTarget kNullSink{"pulseaudio:null_sink", AudioTargetKind::OutputDevice, std::nullopt};

TEST(SinkVolumeControl, ReadsAndWritesTheSink) {
  VESK_START_PULSE_SERVER(server);
  auto control = make_sink_volume_control();
  auto output = control->default_output();
  ASSERT_TRUE(output) << to_string(output.error());
  EXPECT_EQ(*output, kNullSink);

  // The two channels get different volumes, so swapped or averaged channels would show in the
  // level read back.
  ASSERT_TRUE(server.pactl({"set-sink-volume", "null_sink", "80%", "40%"}));
  auto level = control->read_level(kNullSink);
  ASSERT_TRUE(level) << to_string(level.error());
  EXPECT_EQ(*level, (AudioLevel{{0.8f, 0.4f}, false}));
  auto controls = control->controls(kNullSink);
  ASSERT_TRUE(controls);
  // One volume element for each of the sink's two channels.
  EXPECT_EQ(controls->volume_elements, 2u);
  EXPECT_TRUE(controls->can_mute);

  // 1.5 lies above full volume and must come back as 1.5, not cut to 1.0.
  auto written = write_level(*control, kNullSink, {{0.25f, 1.5f}, true});
  ASSERT_TRUE(written) << to_string(written.error());
  EXPECT_EQ(*written, (AudioLevel{{0.25f, 1.5f}, true}));
  // pactl asks the server itself, so the write is confirmed without relying on the control's own
  // reading.
  auto mute = server.pactl({"get-sink-mute", "null_sink"});
  ASSERT_TRUE(mute);
  EXPECT_EQ(*mute, "Mute: yes\n");
  auto volume = server.pactl({"get-sink-volume", "null_sink"});
  ASSERT_TRUE(volume);
  EXPECT_NE(volume->find("25%"), std::string::npos) << *volume;
  EXPECT_NE(volume->find("150%"), std::string::npos) << *volume;

  // One volume for a sink with two channels: the write is refused as a changed layout, not spread
  // over both channels.
  auto layout = write_level(*control, kNullSink, {{0.5f}, false});
  ASSERT_FALSE(layout);
  EXPECT_EQ(to_string(layout.error()),
            "audio control failed for pulseaudio:null_sink: the output device's channel layout changed");
}

TEST(SinkVolumeControl, OtherIdsAndMissingSinksAreGone) {
  VESK_START_PULSE_SERVER(server);
  auto control = make_sink_volume_control();
  // In turn: a foreign prefix, the right prefix with no name, a sink that does not exist, and a
  // sink that does exist but lacks the prefix. Reading and muting must report the same error for
  // each.
  for (const char* id : {"coreaudio:73", "pulseaudio:", "pulseaudio:no_such_sink", "null_sink"}) {
    SCOPED_TRACE(id);
    const AudioTarget target{id, AudioTargetKind::OutputDevice, std::nullopt};
    const std::string gone = std::string("the audio target ") + id + " no longer exists";
    auto read = control->read_level(target);
    ASSERT_FALSE(read);
    EXPECT_EQ(to_string(read.error()), gone);
    auto set = control->set_mute(target, true);
    ASSERT_FALSE(set);
    EXPECT_EQ(to_string(set.error()), gone);
  }
}

TEST(SinkVolumeControl, WithoutAServer) {
  // No server behind the address: no default output, and reads name the operation.
  vesk_testing::ScratchDir dir{"murmel-no-pulse"};
  // The path points into the test's own scratch directory, where nothing has created a socket.
  const std::string address = "unix:" + (dir.path() / "native").string();
  const char* before = std::getenv("PULSE_SERVER");
  // Copied into a string because the setenv below may invalidate the pointer getenv returned.
  const std::optional<std::string> previous = before ? std::optional<std::string>(before) : std::nullopt;
  setenv("PULSE_SERVER", address.c_str(), 1);
  auto control = make_sink_volume_control();
  EXPECT_EQ(to_string(control->default_output().error()), "there is no default audio output device");
  auto read = control->read_level(kNullSink);
  ASSERT_FALSE(read);
  // Only the start of the message is compared; the reason after the last colon is left open and
  // printed on failure.
  EXPECT_TRUE(to_string(read.error()).starts_with("audio control failed for pulseaudio:null_sink: reading the volume failed: "))
      << to_string(read.error());
  if (previous) {
    setenv("PULSE_SERVER", previous->c_str(), 1);
  } else {
    unsetenv("PULSE_SERVER");
  }
}

TEST(SinkVolumeControl, DucksAndRestoresTheDefaultSink) {
  VESK_START_PULSE_SERVER(server);
  vesk_testing::ScratchDir dir{"murmel-duck"};
  const auto journal = dir.path() / "system-audio.json";
  auto table = std::make_shared<DuckTable>(make_sink_volume_control());
  auto ducker = make_audio_ducker(table, journal);
  // Scaling by 0.5 takes the sink from 100% to the 50% checked below; the 100% is confirmed after
  // the restore.
  auto ducked = ducker->attenuate(DuckLevel::scale(0.5f));
  ASSERT_TRUE(ducked) << to_string(ducked.error());
  EXPECT_EQ(*ducked, std::vector<AudioTarget>{kNullSink});
  auto volume = server.pactl({"get-sink-volume", "null_sink"});
  ASSERT_TRUE(volume);
  EXPECT_NE(volume->find("50%"), std::string::npos) << *volume;
  // The journal exists only while the sink is ducked: it is there after attenuate and gone after
  // restore.
  EXPECT_TRUE(std::filesystem::exists(journal));

  auto report = ducker->restore();
  ASSERT_TRUE(report) << to_string(report.error());
  // Fields of the report not named here keep their defaults, so the comparison covers them as
  // well.
  EXPECT_EQ(*report, (RestoreReport{.restored = 1}));
  volume = server.pactl({"get-sink-volume", "null_sink"});
  ASSERT_TRUE(volume);
  EXPECT_NE(volume->find("100%"), std::string::npos) << *volume;
  EXPECT_FALSE(std::filesystem::exists(journal));
}

}  // namespace
}  // namespace vesk_platform
