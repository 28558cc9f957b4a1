#include <gtest/gtest.h>

#include <fmt/format.h>

#include "framework/audio/capture/pipeline/tests/backend_rig.h"

namespace vesk_audio {
namespace {

using testing::all_of;
using testing::BackendRig;
using testing::marker_kinds;

TEST(CaptureBackendTest, StatusFollowsPrepareStartStopAndRelease) {
  BackendRig rig;
  EXPECT_EQ(rig.backend->capture_status(), kStatusClosed);
  EXPECT_FALSE(rig.backend->capture_next_chunk().has_value()) << "never prepared: nothing, no change";
  auto prepared = rig.backend->capture_prepare(BackendRig::config());
  ASSERT_TRUE(prepared.has_value()) << fmt::format("{}", prepared.error());
  EXPECT_EQ(*prepared, (PreparedCapture{{"Custom:mic", "Built-in Microphone", true}, 16000, 16000, 1}));
  EXPECT_EQ(rig.backend->capture_status(), kStatusReady);
  EXPECT_EQ(rig.mic->last_build_thread(), "vesk-audio-capture");

  EXPECT_EQ(rig.backend->capture_start(), 1u);
  EXPECT_EQ(rig.backend->capture_start(), 1u) << "a second start joins the open session";
  EXPECT_EQ(rig.backend->capture_status(), kStatusCapturing);
  rig.feed(std::vector<float>(480, 0.25f), 160);
  rig.backend->capture_stop();
  EXPECT_EQ(rig.backend->capture_status(), kStatusDraining);
  // The queued Started comes out without a pump; the session is still draining after it.
  ASSERT_EQ(rig.backend->capture_next_chunk(), (std::optional<CaptureChunk>(Started{1})));
  EXPECT_EQ(rig.backend->capture_status(), kStatusDraining);
  const auto chunks = rig.drain();
  EXPECT_EQ(rig.backend->capture_status(), kStatusReady);
  EXPECT_EQ(marker_kinds(chunks), (std::vector<int>{Ended::kind}));
  EXPECT_EQ(all_of<Ended>(chunks), (std::vector<Ended>{{1, 480}}));
  const auto blocks = all_of<Block>(chunks);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].samples.size(), 320u);
  EXPECT_EQ(blocks[1].start_frame, 320u);
  EXPECT_EQ(blocks[1].samples.size(), 160u) << "the last block before the end may be short";
  EXPECT_EQ(blocks[0].rms, 0.25f);
  EXPECT_EQ(blocks[0].peak, 0.25f);
  EXPECT_EQ(rig.backend->capture_level(), InputLevel{}) << "the level is cleared at the session end";

  rig.backend->capture_stop();  // nothing open: only clears the flag
  EXPECT_EQ(rig.backend->capture_start(), 2u);
  rig.backend->capture_release();
  EXPECT_EQ(rig.backend->capture_status(), kStatusClosed);
  EXPECT_FALSE(rig.mic->streaming());
  EXPECT_EQ(marker_kinds(rig.drain()), (std::vector<int>{Started::kind, Ended::kind}));
  EXPECT_EQ(rig.backend->capture_start().error(), CaptureError{CaptureError::NotPrepared{}});
}

TEST(CaptureBackendTest, AStartAndStopBeforeAnyCallbackEndWithNoFrames) {
  BackendRig rig;
  ASSERT_TRUE(rig.backend->capture_prepare(BackendRig::config()).has_value());
  ASSERT_EQ(rig.backend->capture_start(), 1u);
  rig.backend->capture_stop();
  const auto chunks = rig.drain();
  EXPECT_EQ(chunks, (std::vector<CaptureChunk>{Started{1}, Ended{1, 0}}));
  EXPECT_EQ(rig.backend->capture_status(), kStatusReady);
}

TEST(CaptureBackendTest, ChunksQueuedBeforeAReleaseAreStillThere) {
  BackendRig rig;
  ASSERT_TRUE(rig.backend->capture_prepare(BackendRig::config()).has_value());
  ASSERT_EQ(rig.backend->capture_start(), 1u);
  rig.feed(std::vector<float>(400, 0.5f), 200);
  rig.backend->capture_release();  // closes the open session with its last block and end
  const auto chunks = rig.drain();
  EXPECT_EQ(marker_kinds(chunks), (std::vector<int>{Started::kind, Ended::kind}));
  EXPECT_EQ(all_of<Block>(chunks).size(), 2u);
  EXPECT_EQ(all_of<Ended>(chunks), (std::vector<Ended>{{1, 400}}));
  EXPECT_FALSE(rig.backend->capture_next_chunk().has_value());
}

TEST(CaptureBackendTest, ANewPrepareEndsTheOpenSessionAndKeepsCounting) {
  BackendRig rig;
  ASSERT_TRUE(rig.backend->capture_prepare(BackendRig::config()).has_value());
  ASSERT_EQ(rig.backend->capture_start(), 1u);
  rig.feed(std::vector<float>(100, 0.5f), 100);
  ASSERT_TRUE(rig.backend->capture_prepare(BackendRig::config()).has_value());
  EXPECT_EQ(rig.backend->capture_status(), kStatusReady);
  EXPECT_EQ(rig.backend->capture_start(), 2u) << "session numbers never repeat";
  rig.feed(std::vector<float>(50, 0.5f), 50);
  rig.backend->capture_stop();
  const auto chunks = rig.drain();
  EXPECT_EQ(all_of<Ended>(chunks), (std::vector<Ended>{{1, 100}, {2, 50}}));
  const auto counters = rig.backend->capture_counters();
  EXPECT_EQ(counters.frames_captured, 150u) << "the closed pipeline's total plus the live one";
  EXPECT_EQ(counters.frames_delivered, 150u);
  EXPECT_EQ(counters.frames_dropped, 0u);
}

TEST(CaptureBackendTest, AFaultEndsTheSessionThenReportsAndCloses) {
  struct Case {
    FacilityErrorKind kind;
    int marker;
    std::uint8_t access_after;
  };
  for (const auto& c : {Case{FacilityErrorKind::DeviceNotAvailable, StreamFailed::kind, kAccessGranted},
                        Case{FacilityErrorKind::PermissionDenied, AccessDenied::kind, kAccessDenied}}) {
    BackendRig rig;
    rig.backend->capture_set_access_state(kAccessGranted);
    int woken = 0;
    rig.backend->capture_set_waker(vesk::Waker([&] { ++woken; }));
    ASSERT_TRUE(rig.backend->capture_prepare(BackendRig::config()).has_value());
    ASSERT_EQ(rig.backend->capture_start(), 1u);
    rig.feed(std::vector<float>(100, 0.5f), 100);
    ASSERT_TRUE(rig.mic->report_error(FacilityError{c.kind, std::nullopt}));
    EXPECT_EQ(woken, 1) << "the waker registered before prepare survives into the new stream";

    std::vector<int> kinds;
    while (auto chunk = rig.backend->capture_next_chunk()) {
      if (auto k = marker_kind(*chunk)) kinds.push_back(*k);
      // The drain that meets the denial records it; by the time its marker is out, it reads 2.
      if (marker_kind(*chunk) == AccessDenied::kind) {
        EXPECT_EQ(rig.backend->capture_access_state(), kAccessDenied);
      }
    }
    EXPECT_EQ(kinds, (std::vector<int>{Started::kind, Ended::kind, c.marker}));
    EXPECT_EQ(rig.backend->capture_status(), kStatusClosed);
    EXPECT_FALSE(rig.mic->streaming()) << "the capture thread let the stream go";
    EXPECT_EQ(rig.backend->capture_access_state(), c.access_after);
    EXPECT_EQ(rig.backend->capture_start().error(), CaptureError{CaptureError::NotPrepared{}});
  }
}

TEST(CaptureBackendTest, AWakerTakenBackIsNotWoken) {
  BackendRig rig;
  int woken = 0;
  rig.backend->capture_set_waker(vesk::Waker([&] { ++woken; }));
  ASSERT_TRUE(rig.backend->capture_prepare(BackendRig::config()).has_value());
  rig.backend->capture_set_waker(std::nullopt);
  ASSERT_TRUE(rig.mic->report_error(FacilityError{FacilityErrorKind::Xrun, std::nullopt}));
  EXPECT_EQ(woken, 0);
  // Nor does a later pipeline get it back.
  ASSERT_TRUE(rig.backend->capture_prepare(BackendRig::config()).has_value());
  ASSERT_TRUE(rig.mic->report_error(FacilityError{FacilityErrorKind::Xrun, std::nullopt}));
  EXPECT_EQ(woken, 0);
}

TEST(CaptureBackendTest, XrunsAndReroutesAreMarkedOncePerDrain) {
  BackendRig rig;
  ASSERT_TRUE(rig.backend->capture_prepare(BackendRig::config()).has_value());
  ASSERT_TRUE(rig.mic->report_error(FacilityError{FacilityErrorKind::Xrun, std::nullopt}));
  ASSERT_TRUE(rig.mic->report_error(FacilityError{FacilityErrorKind::Xrun, std::nullopt}));
  ASSERT_TRUE(rig.mic->report_error(FacilityError{FacilityErrorKind::RouteChanged, std::nullopt}));
  ASSERT_TRUE(rig.mic->report_error(FacilityError{FacilityErrorKind::RealtimeDenied, std::nullopt}));
  EXPECT_EQ(marker_kinds(rig.drain()), (std::vector<int>{Xrun::kind, Rerouted::kind}));
  EXPECT_EQ(rig.backend->capture_counters().xruns, 2u);
  EXPECT_EQ(rig.backend->capture_status(), kStatusReady) << "neither is a fault";
}

struct PrepareFailure {
  const char* name;
  InputConfig mic;
  std::function<void(InProcessDevice&)> cue;
  const char* text;
  std::uint8_t access_after;
};

TEST(CaptureBackendTest, PrepareFailuresCloseTheBackendWithTheirTexts) {
  const InputConfig f32{16000, 1, SampleFormat::F32, std::nullopt};
  const std::vector<PrepareFailure> cases = {
      {"24-bit default format", {48000, 2, SampleFormat::I24, std::nullopt}, [](auto&) {},
       "the input device does not support this stream: input sample format I24", kAccessUnknown},
      {"DSD default format", {48000, 2, SampleFormat::DsdU8, std::nullopt}, [](auto&) {},
       "the input device does not support this stream: input sample format DsdU8", kAccessUnknown},
      {"invalid input with its own text", f32,
       [](auto& d) { d.fail_next_build({FacilityErrorKind::InvalidInput, "buffer size must be greater than 0"}); },
       "the input device does not support this stream: buffer size must be greater than 0", kAccessUnknown},
      {"denied while building", f32, [](auto& d) { d.fail_next_build({FacilityErrorKind::PermissionDenied, "no"}); },
       "microphone access is denied; grant it in the system privacy settings, then prepare again", kAccessDenied},
      {"busy while starting", f32, [](auto& d) { d.fail_next_play({FacilityErrorKind::DeviceBusy, std::nullopt}); },
       "the input device is in exclusive use by another application; retry shortly", kAccessUnknown},
      {"stream invalidated without text", f32,
       [](auto& d) { d.fail_next_build({FacilityErrorKind::StreamInvalidated, std::nullopt}); },
       "audio backend: The stream configuration is no longer valid and must be rebuilt.", kAccessUnknown},
      {"thread ends without answering", f32, [](auto& d) { d.crash_next_build(); },
       "audio backend: capture thread exited during setup", kAccessUnknown},
      {"no rate", {0, 1, SampleFormat::F32, std::nullopt}, [](auto&) {},
       "the input device does not support this stream: device reports 0 Hz with 1 channels", kAccessUnknown},
  };
  for (const auto& c : cases) {
    BackendRig rig(c.mic);
    c.cue(*rig.mic);
    const auto result = rig.backend->capture_prepare(BackendRig::config());
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(to_string(result.error()), c.text) << c.name;
    EXPECT_EQ(rig.backend->capture_status(), kStatusClosed) << c.name;
    EXPECT_FALSE(rig.mic->streaming()) << c.name;
    EXPECT_EQ(rig.backend->capture_access_state(), c.access_after) << c.name;
  }
}

TEST(CaptureBackendTest, PipelineChecksAgainstTheDevice) {
  BackendRig rig({8000, 2, SampleFormat::I16, std::nullopt});
  auto config = BackendRig::config();
  config.channel_mix = ChannelMix::select(2);
  EXPECT_EQ(to_string(rig.backend->capture_prepare(config).error()),
            "capture config `channel_mix` selects a channel the device does not have");
  config.channel_mix = ChannelMix::select(1);
  config.sample_rate.reset();
  config.block_frames = 8001;  // accepted without a rate, refused at the device's 8 kHz
  EXPECT_EQ(to_string(rig.backend->capture_prepare(config).error()),
            "capture config `block_frames` must be between 1 and one second of samples");
  config.block_frames = 8000;
  auto prepared = rig.backend->capture_prepare(config);
  ASSERT_TRUE(prepared.has_value());
  EXPECT_EQ(prepared->sample_rate, 8000u);
}

TEST(CaptureBackendTest, AConverterThatCannotBeBuiltFailsPrepare) {
  DeviceBackendOptions options;
  options.make_resampler = [](std::uint32_t, std::uint32_t, std::size_t)
      -> std::expected<std::unique_ptr<Resampler>, std::string> { return std::unexpected("ratio out of range"); };
  BackendRig rig({48000, 1, SampleFormat::F32, std::nullopt}, std::move(options));
  const auto result = rig.backend->capture_prepare(BackendRig::config());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), CaptureError::backend("resampler setup: ratio out of range", "open"));
  EXPECT_EQ(to_string(result.error()), "audio backend: resampler setup: ratio out of range");
}

TEST(CaptureBackendTest, ASetupThatNeverAnswersIsBusyAndLetGo) {
  DeviceBackendOptions options;
  options.setup_limit = std::chrono::milliseconds(50);  // the stall below never ends by itself
  BackendRig rig({16000, 1, SampleFormat::F32, std::nullopt}, std::move(options));
  auto spare = rig.host->add_device({"spare", "Spare", true, InputConfig{16000, 1, SampleFormat::F32, std::nullopt}});
  rig.mic->stall_next_build();
  const auto result = rig.backend->capture_prepare(BackendRig::config());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), CaptureError{CaptureError::DeviceBusy{}});
  EXPECT_EQ(rig.backend->capture_status(), kStatusClosed);
  rig.mic->wait_until_stalled();

  // The abandoned thread is still stuck in the facility: the next prepare must not wait for it.
  auto config = BackendRig::config();
  config.device = CaptureDeviceId{"Custom:spare"};
  ASSERT_TRUE(rig.backend->capture_prepare(config).has_value());
  EXPECT_TRUE(spare->streaming());

  // Once the facility returns, the let-go thread finds nobody listening and drops its stream.
  rig.mic->release_stall();
  rig.mic->wait_until_released();
  EXPECT_TRUE(spare->streaming()) << "the backend's own stream is untouched";
}

TEST(CaptureBackendTest, AFailedResolutionLeavesTheOpenPipelineWorking) {
  BackendRig rig;
  ASSERT_TRUE(rig.backend->capture_prepare(BackendRig::config()).has_value());
  ASSERT_EQ(rig.backend->capture_start(), 1u);
  auto config = BackendRig::config();
  config.device = CaptureDeviceId{"Custom:gone"};
  EXPECT_TRUE(rig.backend->capture_prepare(config).error().is<CaptureError::DeviceNotFound>());
  config.device.reset();
  config.buffer_ms = 10;
  EXPECT_TRUE(rig.backend->capture_prepare(config).error().is<CaptureError::InvalidConfig>());
  rig.backend->capture_set_access_state(kAccessDenied);
  EXPECT_EQ(rig.backend->capture_prepare(BackendRig::config()).error(), CaptureError{CaptureError::AccessDenied{}});

  EXPECT_EQ(rig.backend->capture_status(), kStatusCapturing);
  rig.feed(std::vector<float>(320, 0.5f), 320);
  rig.backend->capture_stop();
  const auto chunks = rig.drain();
  EXPECT_EQ(all_of<Block>(chunks).size(), 1u);
  EXPECT_EQ(all_of<Ended>(chunks), (std::vector<Ended>{{1, 320}}));
}

}  // namespace
}  // namespace vesk_audio
