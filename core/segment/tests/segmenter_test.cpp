#include "core/segment/segmenter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/segment/tests/signal.h"

namespace murmel {
namespace {

using test::Signal;

struct RunOutcome {
  std::vector<Segment> cuts;
  std::vector<std::uint64_t> pauses;
  std::optional<Segment> tail;
};

// Feeds `samples` in capture-sized blocks of 320 (or `block`), then finishes.
RunOutcome run(const std::vector<std::int16_t>& samples, SegmenterSettings settings = {}, std::size_t block = 320) {
  Segmenter seg(settings);
  RunOutcome r;
  for (std::size_t i = 0; i < samples.size(); i += block) {
    const std::size_t n = std::min(block, samples.size() - i);
    for (const Segment& s : seg.push(std::span(samples).subspan(i, n))) r.cuts.push_back(s);
  }
  r.pauses = seg.pauses();
  r.tail = seg.finish();
  return r;
}

constexpr std::uint64_t ms(std::uint64_t v) { return v * 16; }

struct CutCase {
  const char* name;
  Signal signal;
  std::vector<Segment> cuts;
  std::vector<std::uint64_t> pauses;
  std::optional<Segment> tail;
};

class SegmenterCuts : public testing::TestWithParam<CutCase> {};

TEST_P(SegmenterCuts, CutsAtThePausesThatAreLongEnough) {
  const CutCase& c = GetParam();
  const RunOutcome r = run(c.signal.samples);
  EXPECT_EQ(r.cuts, c.cuts);
  EXPECT_EQ(r.pauses, c.pauses);
  EXPECT_EQ(r.tail, c.tail);
}

// Positions by hand from the rules: with the defaults a segment under 3 s needs 300 ms of
// silence (4,800 samples), from 3 s on 200 ms (3,200), and at least 1 s of length (16,000); the
// cut is in the middle of the silence counted so far, and the pause entry keeps growing by 320
// per silent frame until speech resumes.
INSTANTIATE_TEST_SUITE_P(
    Defaults, SegmenterCuts,
    testing::Values(
        // 1 s speech, 400 ms pause, 1 s speech: cut when 300 ms of silence have passed (at
        // 20,800), at 20,800 - 2,400; the pause entry grows from 4,800 to 6,400.
        CutCase{"pause_400", Signal().speech(1000).silence(400).speech(1000),
                {{0, 18400}}, {6400}, Segment{18400, 38400}},
        CutCase{"pause_300", Signal().speech(1000).silence(300).speech(1000),
                {{0, 18400}}, {4800}, Segment{18400, 36800}},
        CutCase{"pause_1000", Signal().speech(1000).silence(1000).speech(1000),
                {{0, 18400}}, {16000}, Segment{18400, 48000}},
        // 200 ms is not enough for a segment under 3 s: no cut, all one tail.
        CutCase{"pause_200_short_segment", Signal().speech(1000).silence(200).speech(1000),
                {}, {}, Segment{0, ms(2200)}},
        // A 3.2 s segment is cut by 200 ms of silence; a 2.5 s one is not, but is by 300 ms.
        CutCase{"long_segment_200", Signal().speech(3200).silence(200).speech(1000),
                {{0, 52800}}, {3200}, Segment{52800, ms(4400)}},
        CutCase{"medium_segment_200", Signal().speech(2500).silence(200).speech(1000),
                {}, {}, Segment{0, ms(3700)}},
        CutCase{"medium_segment_300", Signal().speech(2500).silence(300).speech(1000),
                {{0, 42400}}, {4800}, Segment{42400, ms(3800)}},
        // The length counts the silence too: 2.9 s of speech reaches 3 s inside the pause, so
        // 200 ms is enough there.
        CutCase{"length_reaches_long_in_pause", Signal().speech(2900).silence(200).speech(1000),
                {{0, 48000}}, {3200}, Segment{48000, ms(4100)}},
        // Too short to cut: 500 ms of speech and 400 ms of silence stay under 1 s.
        CutCase{"segment_too_short", Signal().speech(500).silence(400).speech(1000),
                {}, {}, Segment{0, ms(1900)}},
        // The minimum length is reached inside the pause: cut at 17,600 - 2,400.
        CutCase{"min_length_reached_in_pause", Signal().speech(800).silence(600).speech(1000),
                {{0, 15200}}, {9600}, Segment{15200, ms(2400)}},
        // Leading silence never cuts and stays in the segment it leads.
        CutCase{"leading_silence", Signal().silence(1000).speech(1000).silence(400).speech(1000),
                {{0, 34400}}, {6400}, Segment{34400, ms(3400)}},
        // Two pauses, two cuts, one pause entry each.
        CutCase{"two_pauses", Signal().speech(1000).silence(400).speech(1000).silence(400).speech(500),
                {{0, 18400}, {18400, 40800}}, {6400, 6400}, Segment{40800, ms(3300)}},
        // Without a pause, cuts fall every 12 s exactly on the frame boundary, pause entry 0.
        CutCase{"continuous_speech", Signal().speech(30000),
                {{0, 192000}, {192000, 384000}}, {0, 0}, Segment{384000, 480000}},
        // Cut at the maximum during a pause too short to cut at: the entry is the silence so
        // far (100 ms) and grows while the pause goes on (another 60 ms).
        CutCase{"max_inside_short_pause", Signal().speech(11900).silence(160).speech(1000),
                {{0, 192000}}, {2560}, Segment{192000, ms(13060)}},
        // A silent tail of 300 ms after the cut (150 ms of it the pause's second half) is dropped;
        // the same 300 ms holding speech is kept. 450 ms of silence leave half a frame pending,
        // which counts in the tail but not in the pause.
        CutCase{"silent_tail_dropped", Signal().speech(1000).silence(450),
                {{0, 18400}}, {7040}, std::nullopt},
        CutCase{"tail_with_speech_kept", Signal().speech(1000).silence(300).speech(160),
                {{0, 18400}}, {4800}, Segment{18400, 23360}},
        // A silent tail of 500 ms or more is kept.
        CutCase{"long_silent_tail_kept", Signal().speech(1000).silence(800),
                {{0, 18400}}, {12800}, Segment{18400, ms(1800)}},
        // The only segment of a short utterance is kept, silent or not.
        CutCase{"short_utterance", Signal().speech(300), {}, {}, Segment{0, ms(300)}},
        CutCase{"short_silent_utterance", Signal().silence(300), {}, {}, Segment{0, ms(300)}},
        CutCase{"empty", Signal(), {}, {}, std::nullopt}),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST(Segmenter, SilenceAtTheFloorNeverCutsAndFinishKeepsAll) {
  for (const Signal& s : {Signal().noise(20000), Signal().silence(20000)}) {
    const RunOutcome r = run(s.samples);
    EXPECT_TRUE(r.cuts.empty());
    EXPECT_TRUE(r.pauses.empty());
    EXPECT_EQ(r.tail, (Segment{0, ms(20000)}));
  }
}

TEST(Segmenter, BlockSizeDoesNotChangeTheCuts) {
  const auto speech = test::read_fixture("pause-en-gb.s16le");
  const Signal generated = Signal().speech(1000).silence(400).speech(13000).silence(250).speech(700);
  for (const auto* samples : {&speech, &generated.samples}) {
    const RunOutcome reference = run(*samples);
    for (const std::size_t block : {1u, 7u, 319u, 321u, 1000u, 16000u}) {
      const RunOutcome r = run(*samples, {}, block);
      EXPECT_EQ(r.cuts, reference.cuts) << "block " << block;
      EXPECT_EQ(r.pauses, reference.pauses) << "block " << block;
      EXPECT_EQ(r.tail, reference.tail) << "block " << block;
    }
  }
}

TEST(Segmenter, SamplesShortOfAFrameWaitAndCountInTheTail) {
  Segmenter seg({});
  const std::vector<std::int16_t> few(100, 5000);
  EXPECT_TRUE(seg.push(few).empty());
  EXPECT_EQ(seg.position(), 0u);
  EXPECT_TRUE(seg.push(few).empty());
  EXPECT_EQ(seg.position(), 0u);
  EXPECT_EQ(seg.finish(), (Segment{0, 200}));
}

TEST(Segmenter, SettingsChangeThePauseNeeded) {
  SegmenterSettings s;
  s.min_silence_ms = 500;
  s.min_segment_ms = 2000;
  s.max_segment_ms = 5000;
  // 400 ms is no longer enough; 600 ms is, once the segment reaches 2 s (at 1.5 s + 500 ms).
  const RunOutcome a = run(Signal().speech(1500).silence(400).speech(1000).samples, s);
  EXPECT_TRUE(a.cuts.empty());
  const RunOutcome b = run(Signal().speech(1500).silence(600).speech(1000).samples, s);
  EXPECT_EQ(b.cuts, (std::vector<Segment>{{0, ms(1750)}}));
  const RunOutcome c = run(Signal().speech(11000).samples, s);
  EXPECT_EQ(c.cuts, (std::vector<Segment>{{0, ms(5000)}, {ms(5000), ms(10000)}}));
}

// The level is judged in single precision against the floor, whose first value is 65/3; these
// bit patterns were worked out independently in float32 arithmetic.
TEST(Segmenter, NoiseFloorFollowsTheLevelInSinglePrecision) {
  struct Case {
    std::int16_t level;
    std::uint32_t floor_bits;
  };
  for (const Case c : {Case{65, 0x41beaaaa},    // exactly at the threshold: silent, k = 0.05
                       Case{66, 0x41ad82bb},    // just above: speech, k = 0.0005
                       Case{100, 0x41ada58c},   // speech
                       Case{10, 0x41200000}}) {  // below the floor: the floor drops to it at once
    Segmenter seg({});
    seg.push(Signal().level(c.level, 320).samples);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(seg.noise_floor()), c.floor_bits) << "level " << c.level;
  }
}

TEST(Segmenter, PausesInMilliseconds) {
  Segmenter seg({});
  seg.push(Signal().speech(1000).silence(400).speech(1000).silence(340).speech(300).samples);
  EXPECT_EQ(seg.pauses(), (std::vector<std::uint64_t>{6400, 5440}));
  EXPECT_EQ(seg.pauses_ms(), (std::vector<std::uint64_t>{400, 340}));
}

}  // namespace
}  // namespace murmel
