/*
 * Checks how a MicrophoneOwner runs its capture backend, using a scripted one that counts calls
 * and hands out queued chunks. Preparing opens the stream, starting captures from it, and pumping
 * moves samples into the caller's sink and turns markers into status codes. Stopping leaves the
 * stream open until an idle deadline, and closing releases it. The current time is passed in where
 * it matters, so the tests never wait.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/service/microphone_owner.h"
#include "app/service/tests/scripted_capture.h"

namespace murmel_app {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedCapture;
using vesk_audio::CaptureError;

// An hour past the clock's epoch, so a `last_use` that was never set cannot pass for this time.
const auto T0 = std::chrono::steady_clock::time_point{} + 1h;

struct Owned {
  MicrophoneOwner microphone;
  // Borrowed: `microphone.backend` owns the object, so this is valid only while that backend stays
  // in place.
  ScriptedCapture* capture = nullptr;
  Owned() {
    auto backend = std::make_unique<ScriptedCapture>();
    // Has to be read before the move, which leaves `backend` null.
    capture = backend.get();
    microphone.backend = std::move(backend);
    microphone.pre_roll = 300ms;
  }
};

TEST(MicrophoneOwner, AStartOnAFreshOwnerPreparesTheDefaultDeviceAndStarts) {
  Owned o;
  ASSERT_TRUE(start_microphone(o.microphone, T0).has_value());
  EXPECT_TRUE(o.microphone.open);
  EXPECT_TRUE(o.microphone.capturing);
  EXPECT_EQ(o.microphone.last_use, T0);
  EXPECT_EQ(o.capture->calls.starts, 2);  // refused as not prepared, then started
  ASSERT_EQ(o.capture->calls.prepares.size(), 1u);
  const auto& config = o.capture->calls.prepares[0];
  EXPECT_EQ(config.device, std::nullopt);
  EXPECT_EQ(config.sample_rate, 16000u);
  // At 16,000 samples a second, 320 frames are 20 ms, so the 2000 ms buffer holds 100 blocks.
  EXPECT_EQ(config.block_frames, 320u);
  EXPECT_EQ(config.buffer_ms, 2000u);
  // Taken from the owner's `pre_roll`, which the harness sets to 300 ms.
  EXPECT_EQ(config.pre_roll_ms, 300u);
  EXPECT_EQ(config.device_buffer_frames, std::nullopt);
  EXPECT_EQ(config.channel_mix, vesk_audio::ChannelMix::average());
}

TEST(MicrophoneOwner, AChosenDeviceIsPreparedByItsId) {
  Owned o;
  o.microphone.device = "pulse:usb-mic";
  ASSERT_TRUE(prepare_microphone(o.microphone, T0).has_value());
  ASSERT_EQ(o.capture->calls.prepares.size(), 1u);
  EXPECT_EQ(o.capture->calls.prepares[0].device, vesk_audio::CaptureDeviceId{"pulse:usb-mic"});
}

TEST(MicrophoneOwner, ADeviceThatCannotBePreparedGivesTheBackendsErrorAndLeavesTheFlags) {
  Owned o;
  // A first success sets `open` and `last_use`, so that the failure below has something it could
  // wrongly change.
  ASSERT_TRUE(prepare_microphone(o.microphone, T0).has_value());
  o.capture->prepare_error = CaptureError{CaptureError::DeviceBusy{}};
  o.microphone.device = "pulse:busy";
  auto again = prepare_microphone(o.microphone, T0 + 5s);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), CaptureError{CaptureError::DeviceBusy{}});
  EXPECT_TRUE(o.microphone.open);
  EXPECT_FALSE(o.microphone.capturing);
  // The failed attempt came at T0 + 5s and does not count as a use.
  EXPECT_EQ(o.microphone.last_use, T0);

  // A start that must prepare fails the same way and streams nothing.
  Owned fresh;
  fresh.capture->prepare_error = CaptureError{CaptureError::NoDevice{}};
  auto started = start_microphone(fresh.microphone, T0);
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), CaptureError{CaptureError::NoDevice{}});
  EXPECT_FALSE(fresh.microphone.open);
  EXPECT_FALSE(fresh.microphone.capturing);
}

TEST(MicrophoneOwner, PumpCodesFollowTheMarkersInOrder) {
  Owned o;
  ASSERT_TRUE(start_microphone(o.microphone, T0).has_value());
  // The queue mixes samples with markers. Ended is reported as Stopped, while Xrun and Gap give no
  // code and do not interrupt the samples around them.
  o.capture->queue_samples(320, 0.5f);
  o.capture->queue.emplace_back(vesk_audio::SilentStart{1});
  o.capture->queue.emplace_back(vesk_audio::Xrun{});
  o.capture->queue_samples(100, -0.5f);
  o.capture->queue.emplace_back(vesk_audio::Ended{1, 420});
  o.capture->queue.emplace_back(vesk_audio::Gap{1, 0, 3});
  // Starts with one sample to show that pumping appends: 1 + 320 + 100 makes 421, with the new
  // samples at indexes 1 to 420.
  std::vector<float> sink{1.0f};
  const auto codes = pump_microphone(o.microphone, sink);
  EXPECT_EQ(codes, (std::vector{PumpStatus::SilentStart, PumpStatus::Stopped}));
  ASSERT_EQ(sink.size(), 421u);
  EXPECT_EQ(sink[1], 0.5f);
  EXPECT_EQ(sink[420], -0.5f);
  EXPECT_TRUE(o.microphone.capturing);  // only a lost stream ends the capture

  for (const vesk_audio::CaptureChunk& lost : {vesk_audio::CaptureChunk{vesk_audio::StreamFailed{}},
                                               vesk_audio::CaptureChunk{vesk_audio::AccessDenied{}}}) {
    // Set by hand because the previous round's lost stream has cleared it.
    o.microphone.capturing = true;
    o.capture->queue.push_back(lost);
    std::vector<float> more;
    EXPECT_EQ(pump_microphone(o.microphone, more), std::vector{PumpStatus::Lost});
    EXPECT_FALSE(o.microphone.capturing);
  }
}

TEST(MicrophoneOwner, TheFastStartRefusesAStreamThatChangedWithoutTouchingTheBackendsStart) {
  struct Case {
    const char* name;
    std::optional<vesk_audio::CaptureChunk> drained;
    std::uint8_t access;
  };
  // The first two cases change the stream through a chunk. The third queues nothing and changes
  // only the access the backend reports.
  const Case cases[] = {
      {"stream failed", vesk_audio::StreamFailed{}, vesk_audio::kAccessGranted},
      {"rerouted", vesk_audio::Rerouted{}, vesk_audio::kAccessGranted},
      {"access denied", std::nullopt, vesk_audio::kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owned o;
    ASSERT_TRUE(prepare_microphone(o.microphone, T0).has_value());
    o.capture->access = c.access;
    if (c.drained) {
      o.capture->queue.push_back(*c.drained);
      // Pumping takes the marker off the queue before the start, so the owner must remember the
      // change and cannot find it by draining again.
      std::vector<float> sink;
      (void)pump_microphone(o.microphone, sink);
    }
    auto fast = start_prepared_microphone(o.microphone);
    ASSERT_FALSE(fast.has_value());
    EXPECT_EQ(fast.error(), CaptureError{CaptureError::NotPrepared{}});
    // The backend is not even asked, unlike in the ordinary start, where its refusal is what leads
    // to the preparation.
    EXPECT_EQ(o.capture->calls.starts, 0);
    EXPECT_FALSE(o.microphone.capturing);
  }

  // A lost stream still queued is seen by the fast start's own drain.
  Owned o;
  ASSERT_TRUE(prepare_microphone(o.microphone, T0).has_value());
  o.capture->queue.emplace_back(vesk_audio::StreamFailed{});
  EXPECT_FALSE(start_prepared_microphone(o.microphone).has_value());
  EXPECT_EQ(o.capture->calls.starts, 0);

  // A fresh preparation makes it usable again; a prepared, idle stream starts at once.
  ASSERT_TRUE(prepare_microphone(o.microphone, T0).has_value());
  // Samples waiting from the idle time are no sign of a changed stream and must not block the
  // start.
  o.capture->queue_samples(320);
  ASSERT_TRUE(start_prepared_microphone(o.microphone).has_value());
  EXPECT_EQ(o.capture->calls.starts, 1);
  EXPECT_TRUE(o.microphone.capturing);
}

TEST(MicrophoneOwner, StopCloseAndTheIdleDeadline) {
  Owned o;
  // There is no deadline while nothing is open, as here and again after the close.
  EXPECT_EQ(microphone_idle_deadline(o.microphone, 60s), std::nullopt);
  ASSERT_TRUE(start_microphone(o.microphone, T0).has_value());
  EXPECT_EQ(microphone_idle_deadline(o.microphone, 60s), std::nullopt);  // capturing
  stop_microphone(o.microphone, T0 + 10s);
  EXPECT_FALSE(o.microphone.capturing);
  EXPECT_EQ(o.capture->calls.stops, 1);
  // Counted from the stop, which is the last use: 10 s + 60 s after T0. With a warm time of zero
  // the deadline is the stop itself.
  EXPECT_EQ(microphone_idle_deadline(o.microphone, 60s), T0 + 70s);
  EXPECT_EQ(microphone_idle_deadline(o.microphone, 0s), T0 + 10s);
  close_microphone(o.microphone);
  EXPECT_FALSE(o.microphone.open);
  EXPECT_EQ(o.capture->calls.releases, 1);
  EXPECT_EQ(microphone_idle_deadline(o.microphone, 60s), std::nullopt);
}

TEST(MicrophoneOwner, WithoutABackendEveryStartIsUnavailable) {
  // Built without the harness, so `backend` stays null.
  MicrophoneOwner microphone;
  EXPECT_EQ(start_microphone(microphone, T0).error(), CaptureError{CaptureError::Unavailable{}});
  EXPECT_EQ(prepare_microphone(microphone, T0).error(), CaptureError{CaptureError::Unavailable{}});
  std::vector<float> sink;
  EXPECT_TRUE(pump_microphone(microphone, sink).empty());
  // Nothing is compared after these two calls: the test is that they return with no backend to
  // call.
  stop_microphone(microphone, T0);
  close_microphone(microphone);
}

}  // namespace
}  // namespace murmel_app
