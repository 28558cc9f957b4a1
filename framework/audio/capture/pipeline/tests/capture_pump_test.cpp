/*
 * Runs a whole capture through the backend and checks that every delivered sample and marker lands
 * at the right place on a 16 kHz timeline. A test prepares the backend, may feed idle audio that
 * becomes pre-roll, starts a session, feeds live audio, stops and then drains the chunks. The
 * tests with a 20 ms buffer also drain in between, because they fill the ring on purpose and then
 * need room again. The helpers rebuild one timeline from the blocks and compare it with a sine
 * computed directly at 16 kHz, so a shift in time shows up as an amplitude error.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/audio/capture/pipeline/tests/backend_rig.h"

namespace vesk_audio {
namespace {

using testing::all_of;
using testing::BackendRig;
using testing::marker_kinds;
using testing::sine;

// Rounds up in integers, so no floating-point error can move a frame count by one. For 44.1 kHz
// with 4410 pre-roll and 44223 live frames, 16000 * 48633 / 44100 is about 17644.6 and gives
// 17645. `b` must not be zero and `a + b - 1` must fit in 64 bits.
std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// The delivered samples laid out by start_frame, checked to be contiguous, with gaps as NaN.
std::vector<float> delivered_timeline(const std::vector<CaptureChunk>& chunks) {
  std::vector<float> out;
  for (const auto& block : all_of<Block>(chunks)) {
    // An overlapping block must be reported here, because the resize below would then shrink the
    // timeline and cut off samples already laid out.
    EXPECT_GE(block.start_frame, out.size());
    // Does nothing when the block follows directly on the last one. After a gap of 160 frames at
    // 320 it extends the timeline to 480 with NaN, so indices remain frame numbers.
    out.resize(block.start_frame, NAN);
    out.insert(out.end(), block.samples.begin(), block.samples.end());
  }
  return out;
}

std::size_t converter_delay(std::uint32_t device_rate) {
  // Builds a converter just to ask for its delay, with the input chunk size that capture uses for
  // this device rate. The result is dereferenced unchecked, so the rate must be one the converter
  // accepts. Callers use the delay as a count of 16 kHz frames.
  return (*make_speex_resampler(device_rate, 16000, capture_input_chunk(device_rate)))->output_delay();
}

// Delivered sample k must be the source at time k/16000, except within `margin` of the edges of
// a stretch, where the converter starts from or runs into silence. The converter's delay is a
// whole number of output frames only when the rates divide evenly; elsewhere up to half a frame
// of it remains, which the tolerance allows (a delivered delay frame would be off by dozens).
void expect_aligned(const std::vector<float>& timeline, double hz, std::size_t from, std::size_t to,
                    const char* what) {
  // The reference starts at frame 0 even when `from` is later, so the same index means the same
  // moment in both vectors.
  const auto expected = sine(timeline.size(), hz, 16000);
  std::size_t worst_at = from;
  float worst = 0;
  for (std::size_t k = from; k < to && k < timeline.size(); ++k) {
    const float error = std::abs(timeline[k] - expected[k]);
    if (!(error <= worst)) {
      worst = error;
      worst_at = k;
    }
  }
  // The steepest slope of a sine with amplitude 0.5 is 0.5 * 2 * pi * hz per second, and half an
  // output frame lasts 0.5 / 16000 s. At 440 Hz that allows about 0.043 on top of the fixed 0.005.
  const double half_frame = 0.5 * 0.5 * 2 * std::numbers::pi * hz / 16000;
  EXPECT_LT(worst, 0.005 + half_frame) << what << ": worst at " << worst_at;
}

TEST(CapturePumpTest, ConvertsToSixteenKilohertzWithoutTheConverterDelay) {
  for (const std::uint32_t rate : {44100u, 48000u, 96000u}) {
    BackendRig rig({rate, 2, SampleFormat::F32, std::nullopt});
    ASSERT_TRUE(rig.backend->capture_prepare(BackendRig::config(100)).has_value());
    // A tenth of a second of device frames, to match the 100 ms asked for in the config. At 44.1
    // kHz these are 4410 frames, which become the 1600 in the PreRoll marker.
    const std::size_t pre_roll = rate / 10;
    const std::size_t live = rate + 123;  // not a whole number of converter chunks
    const auto signal = sine(pre_roll + live, 440, rate);
    // Fed before the start, so it can only reach the output through the pre-roll history. Both
    // channels carry the same signal, which keeps the mono mix equal to the source.
    rig.feed(std::vector<float>(signal.begin(), signal.begin() + static_cast<std::ptrdiff_t>(pre_roll)), rate / 100, 2);
    ASSERT_EQ(rig.backend->capture_start(), 1u);
    // Buffers of 256 frames differ in size from the 10 ms ones above, so device buffers do not
    // line up with the earlier rhythm.
    rig.feed(std::vector<float>(signal.begin() + static_cast<std::ptrdiff_t>(pre_roll), signal.end()), 256, 2);
    rig.backend->capture_stop();
    const auto chunks = rig.drain();

    // The end position covers pre-roll and live audio together. The tail still inside the
    // converter at the stop has to be delivered too, or the timeline would come out shorter than
    // this.
    const std::uint64_t total = ceil_div(16000ull * (pre_roll + live), rate);
    EXPECT_EQ(all_of<PreRoll>(chunks), (std::vector<PreRoll>{{1, 1600}})) << rate;
    EXPECT_EQ(all_of<Ended>(chunks), (std::vector<Ended>{{1, total}})) << rate;
    const auto timeline = delivered_timeline(chunks);
    EXPECT_EQ(timeline.size(), total) << rate;
    EXPECT_EQ(rig.backend->capture_counters().frames_delivered, total) << rate;
    // Twice the delay is left out at both ends, since the filter mixes in silence there and the
    // samples differ from a pure sine.
    const std::size_t margin = 2 * converter_delay(rate);
    expect_aligned(timeline, 440, margin, timeline.size() - margin, rate == 44100 ? "from 44.1 kHz" : "resampled");
    for (const auto& block : all_of<Block>(chunks)) EXPECT_EQ(block.sample_rate, 16000u);
  }
}

TEST(CapturePumpTest, AfterAGapTheDelayIsTrimmedAgainAndTimeStaysAligned) {
  BackendRig rig({48000, 1, SampleFormat::F32, std::nullopt});
  auto config = BackendRig::config();
  config.buffer_ms = 20;  // a ring of 1024 samples, so a buffer is dropped below
  ASSERT_TRUE(rig.backend->capture_prepare(config).has_value());
  ASSERT_EQ(rig.backend->capture_start(), 1u);
  const auto signal = sine(48000, 300, 48000);
  auto part = [&](std::size_t from, std::size_t to) {
    return std::vector<float>(signal.begin() + static_cast<std::ptrdiff_t>(from),
                              signal.begin() + static_cast<std::ptrdiff_t>(to));
  };
  // Two buffers of 480 take 960 of the 1024 slots. The remaining 64 cannot hold the next buffer.
  rig.feed(part(0, 960), 480);
  rig.feed(part(960, 1440), 480);  // no room: lost, and device time moves on
  // This drain has to come before the loop, as it frees the ring. The loop then drains after each
  // buffer, so one loss is all that happens.
  auto chunks = rig.drain();
  for (std::size_t at = 1440; at < 48000; at += 480) {
    rig.feed(part(at, at + 480), 480);
    for (auto& c : rig.drain()) chunks.push_back(std::move(c));
  }
  rig.backend->capture_stop();
  for (auto& c : rig.drain()) chunks.push_back(std::move(c));

  // At a ratio of three to one, the 960 frames before the loss end at 320 and the 480 lost frames
  // are 160 long. The end stays at 48000 / 3 = 16000 because lost time still counts.
  EXPECT_EQ(all_of<Gap>(chunks), (std::vector<Gap>{{1, 320, 160}}));
  EXPECT_EQ(all_of<Ended>(chunks), (std::vector<Ended>{{1, 16000}}));
  EXPECT_EQ(rig.backend->capture_counters().frames_dropped, 480u);
  EXPECT_EQ(rig.backend->capture_counters().gaps, 1u);
  const auto timeline = delivered_timeline(chunks);
  const std::size_t margin = 2 * converter_delay(48000);
  // Checking starts at 480, the first frame after the gap (320 + 160), plus the margin in which
  // the restarted converter runs in from silence.
  expect_aligned(timeline, 300, 480 + margin, 16000 - margin, "after the gap");
}

TEST(CapturePumpTest, ADeviceAtTheTargetRateIsDeliveredUnchanged) {
  BackendRig rig({16000, 1, SampleFormat::F32, std::nullopt});
  ASSERT_TRUE(rig.backend->capture_prepare(BackendRig::config(50)).has_value());
  const auto signal = sine(800 + 1000, 123, 16000);
  rig.feed(std::vector<float>(signal.begin(), signal.begin() + 800), 160);
  ASSERT_EQ(rig.backend->capture_start(), 1u);
  // 100 frames do not divide the block size of 320, so blocks are put together across buffers. The
  // 1800 frames in all leave a last block of 200.
  rig.feed(std::vector<float>(signal.begin() + 800, signal.end()), 100);
  rig.backend->capture_stop();
  const auto chunks = rig.drain();
  EXPECT_EQ(all_of<PreRoll>(chunks), (std::vector<PreRoll>{{1, 800}}));
  // Exact equality is possible because the rates match and no filter touches the samples. A gap
  // would fail as well, since NaN equals nothing.
  EXPECT_EQ(delivered_timeline(chunks), signal);
  EXPECT_EQ(all_of<Ended>(chunks), (std::vector<Ended>{{1, 1800}}));
}

TEST(CapturePumpTest, AJumpInPositionEmitsThePartialBlockThenTheGap) {
  BackendRig rig({16000, 1, SampleFormat::F32, std::nullopt});
  auto config = BackendRig::config();
  config.buffer_ms = 20;
  ASSERT_TRUE(rig.backend->capture_prepare(config).has_value());
  ASSERT_EQ(rig.backend->capture_start(), 1u);
  rig.feed(std::vector<float>(300, 0.1f), 300);
  rig.feed(std::vector<float>(724, 0.2f), 724);  // the ring is full now
  rig.feed(std::vector<float>(100, 0.3f), 100);  // dropped
  auto chunks = rig.drain();
  // The loss becomes visible only through the next buffer that gets in: it arrives at position
  // 1124 while 1024 was expected.
  rig.feed(std::vector<float>(50, 0.4f), 50);
  for (auto& c : rig.drain()) chunks.push_back(std::move(c));

  std::vector<std::pair<std::uint64_t, std::size_t>> blocks;
  for (const auto& b : all_of<Block>(chunks)) blocks.emplace_back(b.start_frame, b.samples.size());
  // 1024 frames make three full blocks and a rest of 64. The rest may not be topped up with audio
  // from after the gap, since a block has a single start_frame.
  EXPECT_EQ(blocks, (std::vector<std::pair<std::uint64_t, std::size_t>>{{0, 320}, {320, 320}, {640, 320}, {960, 64}}));
  EXPECT_EQ(all_of<Gap>(chunks), (std::vector<Gap>{{1, 1024, 100}}));
  // That Gap is the last chunk also shows that the 50 new frames are still held back as an
  // unfinished block.
  EXPECT_TRUE(std::holds_alternative<Gap>(chunks.back())) << "the gap follows the partial block";
  rig.backend->capture_stop();
  // Replaces the earlier chunks, so the checks below see just what the stop released: the 50 held
  // frames at 1024 + 100, and the end at 1124 + 50.
  chunks = rig.drain();
  ASSERT_EQ(all_of<Block>(chunks).size(), 1u);
  EXPECT_EQ(all_of<Block>(chunks)[0].start_frame, 1124u);
  EXPECT_EQ(all_of<Ended>(chunks), (std::vector<Ended>{{1, 1174}}));
}

// Rounding up can put the delivered audio slightly ahead of device time. The gap length would then
// fall below zero in unsigned arithmetic, so it has to come out as 0 while the marker itself is
// still sent.
TEST(CapturePumpTest, AGapShorterThanTheConverterRoundingHasNoFrames) {
  BackendRig rig({44100, 1, SampleFormat::F32, std::nullopt});
  auto config = BackendRig::config();
  config.buffer_ms = 20;  // 1024 samples
  ASSERT_TRUE(rig.backend->capture_prepare(config).has_value());
  ASSERT_EQ(rig.backend->capture_start(), 1u);
  rig.feed(std::vector<float>(100, 0.1f), 100);
  rig.feed(std::vector<float>(924, 0.1f), 924);
  rig.feed(std::vector<float>(1, 0.1f), 1);  // one device frame lost
  auto chunks = rig.drain();
  // Needed for the gap to be noticed at all, because a dropped buffer leaves nothing in the ring.
  // Here the jump is from device frame 1024 to 1025.
  rig.feed(std::vector<float>(441, 0.1f), 441);
  for (auto& c : rig.drain()) chunks.push_back(std::move(c));
  // ceil(1024 * 16000 / 44100) = 372 frames were owed and delivered; 1025 frames of device time
  // are only 371 at the target rate, so the gap is empty.
  EXPECT_EQ(all_of<Gap>(chunks), (std::vector<Gap>{{1, 372, 0}}));
}

TEST(CapturePumpTest, DigitalSilenceAtTheStartIsReportedOnce) {
  struct Case {
    const char* name;
    // Edits the joined signal, so an index counts from the start of the pre-roll: index 4000 is
    // the first live sample, and 7999 is the last one inside the half second.
    std::function<void(std::vector<float>&)> edit;  // on 0.25 s of pre-roll + 0.5 s live
    int silent_starts;
  };
  const std::vector<Case> cases = {
      {"all zeros, negative zeros among them", [](auto& s) { s[10] = -0.0f; s[5000] = -0.0f; }, 1},
      {"a NaN early", [](auto& s) { s[100] = NAN; }, 0},
      {"one sample just before half a second", [](auto& s) { s[7999] = 1e-9f; }, 0},
      {"sound only after half a second", [](auto& s) { s[8000] = 0.5f; }, 1},
  };
  // The cases show that silence means exactly zero of either sign. A sample of 1e-9 or a NaN is
  // enough to count as sound, with no loudness threshold.
  for (const auto& c : cases) {
    BackendRig rig({16000, 1, SampleFormat::F32, std::nullopt});
    ASSERT_TRUE(rig.backend->capture_prepare(BackendRig::config(250)).has_value());
    std::vector<float> signal(4000 + 8000, 0.0f);
    c.edit(signal);
    rig.feed(std::vector<float>(signal.begin(), signal.begin() + 4000), 160);
    ASSERT_EQ(rig.backend->capture_start(), 1u);
    rig.feed(std::vector<float>(signal.begin() + 4000, signal.end()), 160);
    rig.backend->capture_stop();
    const auto chunks = rig.drain();
    EXPECT_EQ(static_cast<int>(all_of<SilentStart>(chunks).size()), c.silent_starts) << c.name;
    if (c.silent_starts) {
      EXPECT_EQ(all_of<SilentStart>(chunks)[0], SilentStart{1}) << c.name;
    }
  }
}

// A converter that fails on one call and otherwise is the real one.
class FailingOnce : public Resampler {
 public:
  // Takes ownership of the real converter. `fail_on` counts calls from 1.
  FailingOnce(std::unique_ptr<Resampler> inner, int fail_on) : inner_(std::move(inner)), fail_on_(fail_on) {}
  std::size_t input_chunk() const override { return inner_->input_chunk(); }
  std::size_t max_output() const override { return inner_->max_output(); }
  std::expected<ResampleStep, std::string> process(std::span<const float> in, std::span<float> out) override {
    // The count goes up before the comparison, and equality matches a single call, so later calls
    // work again. On the failing call the inner converter sees no input and `out` stays unwritten.
    if (++calls_ == fail_on_) return std::unexpected("lost its filter");
    return inner_->process(in, out);
  }
  std::size_t output_delay() const override { return inner_->output_delay(); }
  // Leaves `calls_` alone, so a reset after the failure does not make the failure come round
  // again.
  void reset() override { inner_->reset(); }

 private:
  std::unique_ptr<Resampler> inner_;
  int fail_on_;
  int calls_ = 0;
};

TEST(CapturePumpTest, AConverterFailureCountsTheOwedFramesAsLostAndKeepsTimeAligned) {
  DeviceBackendOptions options;
  options.make_resampler = [](std::uint32_t in, std::uint32_t out,
                              std::size_t chunk) -> std::expected<std::unique_ptr<Resampler>, std::string> {
    auto inner = make_speex_resampler(in, out, chunk);
    // A real construction error is passed on instead of being wrapped, since there would be no
    // converter to wrap.
    if (!inner) return std::unexpected(inner.error());
    return std::make_unique<FailingOnce>(std::move(*inner), 5);
  };
  BackendRig rig({48000, 1, SampleFormat::F32, std::nullopt}, std::move(options));
  ASSERT_TRUE(rig.backend->capture_prepare(BackendRig::config()).has_value());
  ASSERT_EQ(rig.backend->capture_start(), 1u);
  const auto signal = sine(9600, 200, 48000);
  rig.feed(signal, 480);
  rig.backend->capture_stop();
  const auto chunks = rig.drain();

  EXPECT_EQ(all_of<ResampleFailed>(chunks), (std::vector<ResampleFailed>{{1}}));
  // 9600 device frames are 3200 at 16 kHz. The failed chunk moves the end no more than a gap does.
  EXPECT_EQ(all_of<Ended>(chunks), (std::vector<Ended>{{1, 3200}}));
  EXPECT_EQ(rig.backend->capture_counters().resample_failures, 1u);
  // The fifth chunk ended at device frame 2400: the next block starts at 800 at 16 kHz.
  bool after_failure = false;
  for (const auto& c : chunks) {
    if (std::holds_alternative<ResampleFailed>(c)) after_failure = true;
    if (const auto* block = std::get_if<Block>(&c); block && after_failure) {
      EXPECT_EQ(block->start_frame, 800u);
      break;
    }
  }
  const auto timeline = delivered_timeline(chunks);
  const std::size_t margin = 2 * converter_delay(48000);
  // Starts at 800, where audio resumes, plus the margin for the converter's new start from
  // silence.
  expect_aligned(timeline, 200, 800 + margin, 3200 - margin, "after the failure");
}

}  // namespace
}  // namespace vesk_audio
