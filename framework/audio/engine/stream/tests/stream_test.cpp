/*
 * Checks streamed playback, mostly through a whole engine rig and once on the reader alone.
 * Samples are numbered ramps, so an output value tells which source frame was played, and a
 * skipped or repeated frame shows up as a wrong number. Rig output is interleaved stereo: frame i
 * sits at 2 * i on the left and 2 * i + 1 on the right.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/audio/engine/render/tests/render_rig.h"
#include "framework/audio/engine/stream/stream_reader.h"

namespace vesk_audio {
namespace {

using testing::RenderRig;

// A mono stream whose frame i is i / 1000, fed as the test likes.
struct FedStream {
  explicit FedStream(std::uint64_t ring_frames = 4096) {
    auto [f, r] = make_stream(1, ring_frames);
    feed = std::move(f);
    // Held in an optional because the reader has no default constructor and arrives only after
    // make_stream returns.
    reader.emplace(std::move(r));
  }
  void push_frames(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      // `next` runs on across calls, so later pushes continue the ramp where earlier ones stopped.
      ASSERT_TRUE(feed.ring.push(static_cast<float>(next++) / 1000.0f).has_value());
    }
  }
  // Moves the reader out, so a stream can be played once; `feed` stays behind for pushing more.
  VoiceSource source() { return VoiceSource{VoiceSource::Stream{std::move(*reader)}}; }

  StreamFeed feed;
  std::optional<StreamReader> reader;
  std::size_t next = 0;
};

VoiceId play_stream(RenderRig& rig, FedStream& stream, PlayParams params = RenderRig::ui()) {
  auto id = rig.engine.play(params, stream.source());
  EXPECT_TRUE(id.has_value());
  return id.value_or(VoiceId{});
}

TEST(StreamTest, PlaysWhatWasFedInOrderAndStartsOnAQuantum) {
  RenderRig rig;
  FedStream stream;
  stream.push_frames(1000);
  PlayParams params = RenderRig::ui();
  params.start_at = 50;  // inside the first quantum: a stream waits for the next one
  play_stream(rig, stream, params);
  // The whole quantum is silent, not just its first 50 frames.
  EXPECT_EQ(rig.quantum(), std::vector<float>(2 * kQuantumFrames, 0.0f));
  for (int q = 0; q < 2; ++q) {
    const auto out = rig.quantum();
    for (std::size_t i = 0; i < kQuantumFrames; ++i) {
      // The first audible quantum starts at frame 0: the wait has used up no samples.
      const float expected = static_cast<float>(q * kQuantumFrames + i) / 1000.0f;
      ASSERT_EQ(out[2 * i], expected) << q << " " << i;
      ASSERT_EQ(out[2 * i + 1], expected);  // mono to both sides
    }
  }
}

TEST(StreamTest, UnderrunsCountOnlyOnceTheStreamHasStarted) {
  RenderRig rig;
  FedStream stream;
  const VoiceId voice = play_stream(rig, stream);
  auto& shared = *stream.feed.shared;
  for (int q = 0; q < 3; ++q) EXPECT_EQ(rig.quantum(), std::vector<float>(2 * kQuantumFrames, 0.0f));
  EXPECT_EQ(shared.underruns.load(), 0u);  // not started yet

  // A quantum needs 128 frames and 3 more for the interpolation.
  stream.push_frames(130);
  (void)rig.quantum();
  // 130 frames are one short of the 131 needed, so the stream still has not started and nothing is
  // counted.
  EXPECT_EQ(shared.underruns.load(), 0u);
  stream.push_frames(1);
  auto out = rig.quantum();
  // The 131st frame lets it start, and frame 5 is at its normal place despite the silent quanta
  // before.
  EXPECT_EQ(out[2 * 5], 0.005f);
  // Now 141 frames have been fed, while the second quantum needs frames up to 128 + 128 + 3 = 259.
  stream.push_frames(10);
  out = rig.quantum();  // started, then starved: counted, silent, and the voice waits
  EXPECT_EQ(out, std::vector<float>(2 * kQuantumFrames, 0.0f));
  EXPECT_EQ(shared.underruns.load(), 1u);
  EXPECT_EQ(rig.state.voice(voice.slot()).state, VoiceState::Playing);
  stream.push_frames(200);
  out = rig.quantum();
  EXPECT_EQ(out[0], 0.128f);  // picks up where it left off
}

TEST(StreamTest, AFinishedProducerEndsTheVoiceOnceItsFramesArePlayed) {
  RenderRig rig;
  FedStream stream;
  stream.push_frames(200);
  // Set after the pushes, so the reader cannot take the stream for finished before its frames are
  // in the ring.
  stream.feed.shared->producer_finished.store(true);
  const VoiceId voice = play_stream(rig, stream);
  auto out = rig.quantum();
  EXPECT_EQ(out[2 * 127], 0.127f);
  out = rig.quantum();  // 72 frames left, then silence
  // Frame 199 is the last one, at 199 - 128 = 71 in this quantum.
  EXPECT_EQ(out[2 * 71], 0.199f);
  EXPECT_EQ(out[2 * 72], 0.0f);
  // Running short after the producer has finished is the normal end, not an underrun.
  EXPECT_EQ(stream.feed.shared->underruns.load(), 0u);
  (void)rig.quantum();
  // The position is now 256, past the 200 frames fed, so the third quantum reports the end and the
  // slot is freed.
  EXPECT_EQ(rig.state.voice(voice.slot()).state, VoiceState::Free);
}

TEST(StreamTest, StereoStreamsAtAnotherRateStayInTheirChannels) {
  auto [feed, reader] = make_stream(2, 2048);
  // Different constants per channel make any mix-up of the interleaving visible.
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(feed.ring.push(0.25f).has_value());
    ASSERT_TRUE(feed.ring.push(-0.5f).has_value());
  }
  std::array<float, kQuantumFrames> left{}, right{};
  for (int q = 0; q < 3; ++q) {
    // Each quantum advances 128 * 1.5 = 192 frames, so three use 576 of the 1000 and never run
    // short.
    ASSERT_EQ(reader.render(1.5, 1.5, left, right), StreamStatus::Rendered);
    for (std::size_t i = 0; i < kQuantumFrames; ++i) {
      // Past the first frame, interpolating a constant gives the constant.
      if (q == 0 && i == 0) continue;
      ASSERT_FLOAT_EQ(left[i], 0.25f) << q << " " << i;
      ASSERT_FLOAT_EQ(right[i], -0.5f);
    }
  }
  EXPECT_DOUBLE_EQ(reader.position(), 3 * 128 * 1.5);
}

}  // namespace
}  // namespace vesk_audio
