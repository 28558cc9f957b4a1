// The segmenter on recorded-format speech (synthetic voices, see testdata/speech/README.md).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/segment/join.h"
#include "core/segment/segmenter.h"
#include "core/segment/tests/signal.h"

namespace murmel {
namespace {

struct Outcome {
  std::vector<Segment> cuts;
  std::vector<std::uint64_t> pauses;
  std::vector<std::uint64_t> pauses_ms;
  std::optional<Segment> tail;
};

Outcome segment(const std::vector<std::int16_t>& samples, const SegmenterSettings& settings) {
  Segmenter seg(settings);
  Outcome o;
  for (std::size_t i = 0; i < samples.size(); i += 320) {
    const auto block = std::span(samples).subspan(i, std::min<std::size_t>(320, samples.size() - i));
    for (const Segment& s : seg.push(block)) o.cuts.push_back(s);
  }
  o.pauses = seg.pauses();
  o.pauses_ms = seg.pauses_ms();
  o.tail = seg.finish();
  return o;
}

const char* const FIXTURES[] = {"hello-en-us.s16le", "meeting-en-us.s16le", "pause-en-gb.s16le",
                                "meeting-cmn.s16le", "long-60s-en-us.s16le"};

TEST(SegmenterFixtures, SegmentsTileTheRecordingWithinTheLengthLimits) {
  SegmenterSettings short_max;
  short_max.max_segment_ms = 2000;
  for (const char* name : FIXTURES) {
    const auto samples = test::read_fixture(name);
    ASSERT_GT(samples.size(), 16000u) << name;
    for (const SegmenterSettings& settings : {SegmenterSettings{}, short_max}) {
      SCOPED_TRACE(std::string(name) + " max " + std::to_string(settings.max_segment_ms));
      const Outcome o = segment(samples, settings);
      ASSERT_FALSE(o.cuts.empty());
      EXPECT_EQ(o.pauses.size(), o.cuts.size());
      std::uint64_t at = 0;
      for (const Segment& s : o.cuts) {
        EXPECT_EQ(s.start, at);
        // A pause cut lands half the silence before the frame that decided it, so a segment may
        // be shorter than the minimum by that half, and the next one starts off the frame grid,
        // so a cut at the maximum may overshoot it by less than a frame.
        EXPECT_GE(s.length(), std::uint64_t{settings.min_segment_ms} * 16 - settings.min_silence_ms * 8);
        EXPECT_LT(s.length(), std::uint64_t{settings.max_segment_ms} * 16 + 320);
        at = s.end;
      }
      if (o.tail) {
        EXPECT_EQ(*o.tail, (Segment{at, samples.size()}));
      } else {
        // Only the silent end of the last pause may be dropped.
        EXPECT_LT(samples.size() - at, Segmenter::MIN_TAIL_SAMPLES);
      }
    }
  }
}

TEST(SegmenterFixtures, LongPauseBetweenSentencesIsOneCutAndASentenceEnd) {
  // Two sentences with 1.2 s of digital silence between them, and a short silent end.
  const auto samples = test::read_fixture("pause-en-gb.s16le");
  std::size_t zero_start = 0, zero_len = 0, run = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    run = samples[i] == 0 ? run + 1 : 0;
    if (run > zero_len) zero_len = run, zero_start = i + 1 - run;
  }
  ASSERT_GT(zero_len, 16000u);

  const Outcome o = segment(samples, {});
  ASSERT_EQ(o.cuts.size(), 2u);
  EXPECT_FALSE(o.tail.has_value());  // the last cut was in the trailing silence

  // Counting the silence the segment had passed 3 s, so the cut came after 200 ms of silence,
  // 100 ms after the silence began; the pause entry then ran on until the second sentence
  // started, so the silence it describes covers the whole digital gap.
  const Segment first = o.cuts[0];
  const std::uint64_t silence_start = first.end - 1600;
  ASSERT_GE(silence_start + 3200, 3000u * 16);
  EXPECT_LE(silence_start, zero_start);
  EXPECT_GE(silence_start + o.pauses[0] + 320, zero_start + zero_len);
  EXPECT_GE(o.pauses_ms[0], 1200u);
  EXPECT_LT(o.pauses_ms[1], 700u);

  // Only the long pause keeps its full stop when the texts are joined.
  const std::vector<std::string> texts = {"The first sentence comes before a long pause.",
                                          "And this second sentence follows the pause."};
  EXPECT_EQ(join_segment_texts(std::span<const std::string>(texts), o.pauses_ms, 700),
            "The first sentence comes before a long pause. And this second sentence follows the pause.");
}

}  // namespace
}  // namespace murmel
