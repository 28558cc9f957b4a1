/*
 * Exercises engine_new against an in-process host whose scripted devices can fail, stall or report
 * faults on request. The tests act as the device: they pull buffers, which runs the data callback,
 * and then inspect the samples and the device's record of builds and configs. Together they cover
 * the failure texts, the stream setup, silence in the integer formats, stream faults, teardown and
 * the start timeout. Tests whose thread ends detached wait for the device to be released before
 * checking that streaming has ended.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/audio/device/in_process_host.h"
#include "framework/audio/engine/engine_new.h"
#include "framework/audio/engine/render/tests/render_rig.h"

namespace vesk_audio {
namespace {

using testing::constant;
using testing::small_config;

// A host with one output device already set as default, which engine_new needs to get past its
// first check. Declared before the engine in each test, so it outlives the engine.
struct OutputRig {
  explicit OutputRig(OutputConfig config = OutputConfig{48000, 2, SampleFormat::F32, std::nullopt}) {
    device = host.add_device(ScriptedDevice{.identifier = "speakers",
                                            .name = "Speakers",
                                            .input = false,
                                            .output = true,
                                            .output_config = config});
    host.set_default_output("speakers");
  }
  InProcessHost host;
  std::shared_ptr<InProcessDevice> device;
};

// ASSERT macros need a void function, so a wrong error kind is recorded with ADD_FAILURE and an
// empty Backend is returned to let the test carry on.
AudioError::Backend backend_of(const AudioError& error) {
  const auto* backend = std::get_if<AudioError::Backend>(&error.kind);
  if (backend == nullptr) {
    ADD_FAILURE() << "not a backend error: " << to_string(error);
    return {};
  }
  return *backend;
}

PlayParams ui() {
  PlayParams params;
  params.bus = BusId{3};
  return params;
}

TEST(EngineOutputTest, ConstructionFailuresAndTheirTextsLeaveNoStream) {
  struct Case {
    std::string name;
    std::expected<OutputConfig, FacilityError> config;
    std::optional<FacilityError> build_failure;
    std::optional<FacilityError> play_failure;
    std::string text;
    std::string_view context;
    // Separates failures ahead of the device build (0) from those during or after it (1).
    std::uint64_t builds;
  };
  const FacilityError busy{FacilityErrorKind::DeviceNotAvailable, "device is busy"};
  // The zero-channel case expects one build: the writer accepts the count and the device's own
  // build call rejects it, so the text carries the "build stream" prefix.
  const std::vector<Case> cases = {
      {"U8", OutputConfig{48000, 2, SampleFormat::U8, std::nullopt}, {}, {},
       "audio backend: unsupported device sample format U8", "build", 0},
      {"I24", OutputConfig{48000, 2, SampleFormat::I24, std::nullopt}, {}, {},
       "audio backend: unsupported device sample format I24", "build", 0},
      {"config", std::unexpected(busy), {}, {}, "audio backend: output config: device is busy", "open", 0},
      {"build", OutputConfig{48000, 2, SampleFormat::F32, std::nullopt}, busy, {},
       "audio backend: build stream: device is busy", "build", 1},
      {"no channels", OutputConfig{48000, 0, SampleFormat::F32, std::nullopt}, {}, {},
       "audio backend: build stream: channel count must be at least 1", "build", 1},
      {"start", OutputConfig{48000, 2, SampleFormat::I16, std::nullopt}, {}, busy,
       "audio backend: start stream: device is busy", "open", 1},
  };
  // A fresh host and device for each case keeps the build count and the injected failures from
  // leaking into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InProcessHost host;
    auto device = host.add_device(ScriptedDevice{.identifier = "out", .name = "Out", .input = false, .output = true,
                                                 .output_config = c.config});
    host.set_default_output("out");
    // Failures are armed before engine_new, because the device thread starts building as soon as
    // it is spawned.
    if (c.build_failure) device->fail_next_build(*c.build_failure);
    if (c.play_failure) device->fail_next_play(*c.play_failure);
    auto engine = engine_new(small_config(), host);
    ASSERT_FALSE(engine.has_value());
    EXPECT_EQ(to_string(engine.error()), c.text);
    EXPECT_EQ(backend_of(engine.error()).context, c.context);
    EXPECT_EQ(device->builds(), c.builds);
    device->wait_until_released();  // the failed thread let its stream go by itself
    EXPECT_FALSE(device->output_streaming());
  }
}

TEST(EngineOutputTest, WithoutADefaultOutputNothingIsBuilt) {
  InProcessHost host;
  // The device exists but is not made the default, so the zero build count below shows that
  // engine_new does not fall back to another output.
  auto device = host.add_device(ScriptedDevice{.identifier = "out", .name = "Out", .input = false, .output = true});
  auto engine = engine_new(small_config(), host);
  ASSERT_FALSE(engine.has_value());
  EXPECT_EQ(to_string(engine.error()), "audio backend: no default output device");
  EXPECT_EQ(backend_of(engine.error()).context, "open");
  EXPECT_EQ(device->builds(), 0u);
}

TEST(EngineOutputTest, TheStreamRunsAtTheDeviceRateOnTheDeviceThread) {
  OutputRig rig(OutputConfig{44100, 6, SampleFormat::F32, BufferSizeRange{64, 4096}});
  auto engine = engine_new(small_config(), rig.host);
  ASSERT_TRUE(engine.has_value()) << to_string(engine.error());
  EXPECT_EQ(engine->sample_rate(), 44100u);
  // The requested buffer size stays empty although the device offers a range of 64 to 4096 frames.
  EXPECT_EQ(rig.device->last_config(), (StreamConfig{6, 44100, std::nullopt}));
  EXPECT_EQ(rig.device->last_build_thread(), "vesk-audio-device");
  EXPECT_TRUE(rig.device->output_streaming());

  // A voice queued now sounds in the next buffer the device asks for, on the front pair only.
  ASSERT_TRUE(engine->play(ui(), VoiceSource::sample(constant(0.5f, 4800))).has_value());
  // Six interleaved channels by 256 frames is 1536 samples, or two render quanta of 128 frames.
  auto buffer = rig.device->pull<float>(6 * 256);
  ASSERT_TRUE(buffer.has_value());
  // Frame 200 lies in the second quantum (frames 128 to 255); its left sample is at index 1200 and
  // its right at 1201. The 4800-frame sample is far from its end there.
  EXPECT_GT((*buffer)[6 * 200], 0.0f);
  EXPECT_EQ((*buffer)[6 * 200], (*buffer)[6 * 200 + 1]);
  for (int channel = 2; channel < 6; ++channel) EXPECT_EQ((*buffer)[6 * 200 + channel], 0.0f);
}

TEST(EngineOutputTest, EachIntegerFormatGetsItsOwnSilence) {
  OutputRig i16(OutputConfig{48000, 2, SampleFormat::I16, std::nullopt});
  OutputRig u16(OutputConfig{48000, 2, SampleFormat::U16, std::nullopt});
  OutputRig i32(OutputConfig{48000, 2, SampleFormat::I32, std::nullopt});
  auto a = engine_new(small_config(), i16.host);
  auto b = engine_new(small_config(), u16.host);
  auto c = engine_new(small_config(), i32.host);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(u16.device->last_output_format(), SampleFormat::U16);
  // Longer than the 1024-frame scratch, so the buffer is filled in pieces.
  EXPECT_EQ(i16.device->pull<std::int16_t>(3000), std::vector<std::int16_t>(3000, 0));
  // Unsigned samples are centred on half of 65536, so silence is 32768; a zero would be the most
  // negative level. The 3000 samples are 1500 stereo frames, written as 1024 and then 476.
  EXPECT_EQ(u16.device->pull<std::uint16_t>(3000), std::vector<std::uint16_t>(3000, 32768));
  EXPECT_EQ(i32.device->pull<std::int32_t>(3000), std::vector<std::int32_t>(3000, 0));
}

TEST(EngineOutputTest, AStreamFaultClearsTheAliveFlagButKeepsPlaying) {
  OutputRig rig;
  auto engine = engine_new(small_config(), rig.host);
  ASSERT_TRUE(engine.has_value()) << to_string(engine.error());
  EXPECT_TRUE(engine->output_alive());
  // The fault goes through the stream's error callback, which clears the flag that output_alive
  // reads. The later pull shows that the data callback still runs.
  ASSERT_TRUE(rig.device->report_output_error(FacilityError{FacilityErrorKind::Xrun, std::nullopt}));
  EXPECT_FALSE(engine->output_alive());
  EXPECT_TRUE(rig.device->output_streaming());
  EXPECT_TRUE(rig.device->pull<float>(256).has_value());
}

TEST(EngineOutputTest, DroppingTheEngineEndsTheStreamAndReleasesTheDevice) {
  OutputRig rig;
  auto engine = engine_new(small_config(), rig.host);
  ASSERT_TRUE(engine.has_value()) << to_string(engine.error());
  const auto data = constant(0.5f, 48000);
  ASSERT_TRUE(engine->play(ui(), VoiceSource::sample(data)).has_value());
  // Pulling 512 samples (256 stereo frames) lets the render step take up the voice, so the drop
  // below has to free a sample reference held on the render side.
  ASSERT_TRUE(rig.device->pull<float>(512).has_value());
  { AudioEngine dropped = std::move(*engine); }
  // The thread has ended: the stream is gone, and the voice that played holds the sample no more.
  EXPECT_FALSE(rig.device->output_streaming());
  EXPECT_FALSE(rig.device->pull<float>(256).has_value());
  rig.device->wait_until_released();
  // One reference is the test's own `data`. A higher count would mean that the ring, a voice or
  // the moved-from engine still holds the sample.
  EXPECT_EQ(data.use_count(), 1);
}

TEST(EngineOutputTest, AnOutputThatNeverAnswersIsGivenUpAfterFiveSecondsAndEndsLater) {
  OutputRig rig;
  // The device thread hangs inside its build call, so it sends no answer and engine_new runs into
  // kOutputStartLimit.
  rig.device->stall_next_build();
  const auto began = std::chrono::steady_clock::now();
  auto engine = engine_new(small_config(), rig.host);
  ASSERT_FALSE(engine.has_value());
  // The bound sits 100 ms under the 5 s limit to leave slack for timing. It checks that the wait
  // was not cut short and sets no upper bound.
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(4900));
  EXPECT_EQ(to_string(engine.error()), "audio backend: the audio output did not start within 5 s");
  EXPECT_EQ(backend_of(engine.error()).context, "open");

  // The next construction does not wait for the hung thread.
  auto second = rig.host.add_device(ScriptedDevice{.identifier = "headphones", .name = "Headphones", .input = false, .output = true});
  // Moving the default to a second device lets the next engine start while the first device is
  // still stalled.
  rig.host.set_default_output("headphones");
  auto next = engine_new(small_config(), rig.host);
  ASSERT_TRUE(next.has_value()) << to_string(next.error());
  EXPECT_TRUE(second->output_streaming());

  // When the late build finally returns, its thread finds the stop and lets the stream go.
  rig.device->release_stall();
  // The abandoned thread was detached and cannot be joined, so the device's release is the sign
  // that it has let go of the stream.
  rig.device->wait_until_released();
  EXPECT_FALSE(rig.device->output_streaming());
}

}  // namespace
}  // namespace vesk_audio
