/*
 * Runs the capture thread against an in-process device and checks how long it holds the stream.
 * The rig keeps the far end of everything the thread is given: the stop flag, the shared counters,
 * the ring consumers and the receiver of the setup answer. One test stops a thread that is already
 * serving audio, the other stops it while the stream is still being built.
 */
#include <gtest/gtest.h>

#include <thread>

#include "framework/audio/capture/device/capture_thread.h"
#include "framework/audio/device/in_process_host.h"

namespace vesk_audio {
namespace {

struct ThreadRig {
  ThreadRig() {
    device = std::make_shared<InProcessDevice>(
        ScriptedDevice{"mic", "Mic", true, InputConfig{16000, 1, SampleFormat::F32, std::nullopt}});
    auto rings = make_spsc_ring<float>(1024);
    auto events = make_spsc_ring<BlockEvent>(64);
    samples = std::move(rings.consumer);
    event_consumer = std::move(events.consumer);
    state.samples = std::move(rings.producer);
    state.events = std::move(events.producer);
    // The same object stays reachable through the rig, so a test can set the session and read the
    // counters after the state has moved into the thread.
    state.shared = shared;
  }
  std::thread run() {
    auto [sender, r] = vesk::unbounded_channel<CaptureSetupResult>();
    receiver = std::move(r);
    // Moves the callback state and its ring producers out of the rig, so run() serves once per
    // rig.
    auto start = std::make_shared<CaptureThreadStart>(CaptureThreadStart{
        std::move(sender), std::move(state), StreamConfig{1, 16000, std::nullopt}, stop, device, SampleFormat::F32});
    return std::thread([start] { run_capture_thread(std::move(*start)); });
  }

  std::shared_ptr<InProcessDevice> device;
  std::shared_ptr<CaptureShared> shared = std::make_shared<CaptureShared>();
  std::shared_ptr<CaptureStopFlag> stop = std::make_shared<CaptureStopFlag>();
  InputCallbackState state;
  RingConsumer<float> samples;
  RingConsumer<BlockEvent> event_consumer;
  vesk::Receiver<CaptureSetupResult> receiver;
};

TEST(CaptureThreadTest, HoldsTheStreamThroughSpuriousWakeUpsUntilStopped) {
  ThreadRig rig;
  std::thread thread = rig.run();
  // Waits for the setup answer, so the stream exists before audio is delivered.
  auto answer = rig.receiver.recv();
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->has_value());
  rig.stop->unpark();  // a wake-up without the flag: back to sleep, stream kept
  // With session 0 the callback would treat the frames as idle history and frames_captured would
  // stay 0; with session 1 the ten mono samples count as ten frames.
  rig.shared->session.store(1);
  ASSERT_TRUE(rig.device->deliver(std::vector<float>(10, 0.5f)));
  EXPECT_TRUE(rig.device->streaming());
  EXPECT_EQ(rig.shared->frames_captured.load(), 10u);
  rig.stop->request_stop();
  thread.join();
  EXPECT_FALSE(rig.device->streaming());
  EXPECT_FALSE(rig.device->deliver(std::vector<float>(10, 0.5f)));
}

TEST(CaptureThreadTest, AStopBeforeTheAnswerIsSeenWithoutParking) {
  // The prepare step gave up: the flag is set before the thread gets to hold the stream.
  ThreadRig rig;
  rig.device->stall_next_build();
  std::thread thread = rig.run();
  // Without this wait the stop could be set before the build has begun, and the test would not
  // cover a stop that arrives in the middle of it.
  rig.device->wait_until_stalled();
  rig.stop->request_stop();
  rig.receiver.close();  // nobody listens any more
  rig.device->release_stall();
  thread.join();  // ends by itself
  rig.device->wait_until_released();
  EXPECT_FALSE(rig.device->streaming());
}

}  // namespace
}  // namespace vesk_audio
