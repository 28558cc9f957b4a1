// The glyph motion clock: graphemes reported as the clock reaches them, the clock kept across text
// changes and restarted by motion changes, and written into the node for painting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/motion/tests/motion_fixtures.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::motion_testing;

// These codes go into GlyphMotion::variant. In the tests below, reveal reports a unit once the
// clock reaches its start time, while wave and jitter report every unit in the first frame.
constexpr std::uint32_t kFadeIn = 0;
constexpr std::uint32_t kReveal = 1;
constexpr std::uint32_t kWave = 2;
constexpr std::uint32_t kJitter = 3;

// The stagger, duration and time are in milliseconds, while the dt given to frame() is in seconds:
// a frame of 0.05f moves the clock by 50.
GlyphMotion glyph_motion(std::uint32_t variant, float stagger, float duration = 0.0f, float time = 0.0f) {
  GlyphMotion motion;
  motion.variant = variant;
  motion.stagger = stagger;
  motion.duration = duration;
  motion.time = time;
  motion.curve = linear();
  return motion;
}

// Each frame gets a newly built tree whose GlyphMotion carries the element's own time, so whatever
// lasts from one frame to the next has to live in the LayoutAnimator.
std::vector<LayoutNode> text_tree(std::vector<std::string> lines, GlyphMotion motion,
                                  ElementKind kind = ElementKind{ElementKind::Text{}}) {
  LayoutNode text = vesk_ui::testing::laid_node(std::move(kind), "greeting", 0, 0, 100, 20, {},
                                       {style_entry<27>(Boxed<GlyphMotion>(motion))});
  text.lines = std::move(lines);
  return std::vector{node("root", 0, 0, 200, 100, {std::move(text)})};
}

// Reads the events of the latest frame alone, because a frame that reports nothing leaves
// glyph_events empty. Units passed in earlier frames have to be collected by the caller.
std::vector<std::string> revealed(const LayoutAnimator& animator) {
  std::vector<std::string> out;
  for (const GlyphEvent& event : animator.glyph_events) out.push_back(event.grapheme);
  return out;
}

// Reads the clock from the node's style, which is what painting sees, not from the animator's own
// state. The tree must hold a node keyed "greeting", since the result of find is dereferenced
// unchecked.
float published_time(const std::vector<LayoutNode>& roots) { return find(roots, "greeting")->style.text_motion()->time; }

using Graphemes = std::vector<std::string>;

TEST(GlyphMotionClock, ARevealReportsOneGraphemeAsTheClockPassesEachStartTime) {
  const GlyphMotion reveal = glyph_motion(kReveal, 50.0f);
  LayoutAnimator animator;
  std::vector<LayoutNode> roots = frame(animator, text_tree({"Hello"}, reveal), 0.0f);
  // Unit 0 starts at time 0, so a frame with dt 0 already reports it.
  EXPECT_EQ(animator.glyph_events, (std::vector<GlyphEvent>{{"greeting", "H", 0, 0}}));
  EXPECT_EQ(published_time(roots), 0.0f);
  std::vector<Graphemes> later;
  for (int i = 0; i < 5; ++i) {
    roots = frame(animator, text_tree({"Hello"}, reveal), 0.05f);
    later.push_back(revealed(animator));
  }
  // The clock stands at 50, 100, 150, 200 and 250 after these frames. The two l's are separate
  // units with start times 100 and 150, and by 250 no unit is left, though the clock still
  // advances.
  EXPECT_EQ(later, (std::vector<Graphemes>{{"e"}, {"l"}, {"l"}, {"o"}, {}}));
  EXPECT_EQ(animator.glyph_events.size(), 0u);
  EXPECT_FLOAT_EQ(published_time(roots), 250.0f);

  // One long frame reports each unit it passes, in text order: at 120 the start times 0, 50 and
  // 100 are due and 150 is not.
  LayoutAnimator at_once;
  frame(at_once, text_tree({"Hello"}, reveal), 0.12f);
  EXPECT_EQ(revealed(at_once), (Graphemes{"H", "e", "l"}));
}

TEST(GlyphMotionClock, WithReduceMotionEverythingIsReportedAtOnceAndTheClockStaysAtTheSpan) {
  LayoutAnimator animator;
  animator.reduce_motion = true;
  const GlyphMotion fade_in = glyph_motion(kFadeIn, 20.0f, 300.0f);
  std::vector<LayoutNode> roots = frame(animator, text_tree({"Hello"}, fade_in), 0.016f);
  EXPECT_EQ(revealed(animator), (Graphemes{"H", "e", "l", "l", "o"}));
  // The span is the last unit's start plus its duration: 4 * 20 + 300 = 380. The 16 ms of the
  // frame have no part in it.
  EXPECT_EQ(animator.glyphs.at("greeting").motion.time, 380.0f);
  EXPECT_EQ(published_time(roots), 380.0f);
  // The next layout carries the element's own time again; the clock at rest is still drawn.
  roots = frame(animator, text_tree({"Hello"}, fade_in), 0.016f);
  EXPECT_TRUE(animator.glyph_events.empty());
  EXPECT_EQ(published_time(roots), 380.0f);
}

TEST(GlyphMotionClock, ChangingOnlyTheTextKeepsTheClockAndReportsOnlyNewUnits) {
  const GlyphMotion reveal = glyph_motion(kReveal, 50.0f);
  LayoutAnimator animator;
  frame(animator, text_tree({"Hello"}, reveal), 0.1f);  // H, e, l at clock 100
  // Three units are already counted, and at clock 100 the new text has the same three due, so
  // nothing is reported although the text differs.
  frame(animator, text_tree({"Help me"}, reveal), 0.0f);
  EXPECT_TRUE(animator.glyph_events.empty());
  frame(animator, text_tree({"Help me"}, reveal), 0.05f);
  // Units are counted by position, not by content: the fourth unit starts at 150 and is now p
  // where it used to be l.
  EXPECT_EQ(revealed(animator), (Graphemes{"p"}));
  // Shorter: nothing beyond the new text is reported again; the counter is held at its length.
  frame(animator, text_tree({"Hi"}, reveal), 0.05f);
  EXPECT_TRUE(animator.glyph_events.empty());
  // At clock 200 a stagger of 50 would have five units due, but the text has two.
  EXPECT_EQ(animator.glyphs.at("greeting").revealed, (std::vector<std::uint64_t>{2}));
  EXPECT_FLOAT_EQ(animator.glyphs.at("greeting").motion.time, 200.0f);
}

TEST(GlyphMotionClock, ChangingTheStaggerRestartsAtTheRecordsTimeWithoutReportingWhatIsDue) {
  LayoutAnimator animator;
  frame(animator, text_tree({"Hello"}, glyph_motion(kReveal, 50.0f)), 0.05f);
  EXPECT_EQ(revealed(animator), (Graphemes{"H", "e"}));
  // The record asks for time 40 while the running clock is at 50. The new stagger makes the clock
  // take the record's value, neither keeping 50 nor going back to 0.
  const GlyphMotion faster = glyph_motion(kReveal, 20.0f, 0.0f, 40.0f);
  std::vector<LayoutNode> roots = frame(animator, text_tree({"Hello"}, faster), 0.0f);
  EXPECT_TRUE(animator.glyph_events.empty());  // units at 0, 20 and 40 are counted silently
  EXPECT_EQ(animator.glyphs.at("greeting").revealed, (std::vector<std::uint64_t>{3}));
  EXPECT_EQ(published_time(roots), 40.0f);
  roots = frame(animator, text_tree({"Hello"}, faster), 0.02f);
  // The count of 3 set silently at the restart makes the fourth unit, due at 60, the next one
  // reported.
  EXPECT_EQ(revealed(animator), (Graphemes{"l"}));
  EXPECT_FLOAT_EQ(published_time(roots), 60.0f);
}

TEST(GlyphMotionClock, WhichNodesHaveUnitsAndWhenWaveAndJitterReportThem) {
  struct Case {
    const char* name;
    ElementKind kind;
    std::vector<std::string> lines;
    std::uint32_t variant;
    // One run per line, so an empty line keeps an empty run and later lines keep their index.
    std::vector<std::vector<std::string>> runs;  // empty: no glyph state
    Graphemes first_frame;
  };
  const Case cases[] = {
      {"wave", ElementKind{ElementKind::Text{}}, {"Hello"}, kWave, {{"H", "e", "l", "l", "o"}}, {"H", "e", "l", "l", "o"}},
      {"jitter", ElementKind{ElementKind::Heading{}}, {"Hi", "yo"}, kJitter, {{"H", "i"}, {"y", "o"}}, {"H", "i", "y", "o"}},
      {"table cell", ElementKind{ElementKind::TableCell{}}, {"ab"}, kReveal, {{"a", "b"}}, {"a"}},
      {"table header", ElementKind{ElementKind::TableHeader{}}, {"", "c"}, kReveal, {{}, {"c"}}, {"c"}},
      // A link's units are its label, split into grapheme clusters: e and a combining acute are one.
      {"link", ElementKind{ElementKind::Link{"Ne\xCC\x81", "#"}}, {}, kReveal, {{"N", "e\xCC\x81"}}, {"N"}},
      {"button", ElementKind{ElementKind::Button{"Hello"}}, {"Hello"}, kReveal, {}, {}},
      {"no graphemes", ElementKind{ElementKind::Text{}}, {""}, kReveal, {}, {}},
  };
  for (const Case& c : cases) {
    LayoutAnimator animator;
    // With dt 0 and a stagger of 50, reveal can report just the unit that starts at 0, which sets
    // it apart from wave and jitter. The empty first line of the header case does not hold back
    // its c.
    frame(animator, text_tree(c.lines, glyph_motion(c.variant, 50.0f, 400.0f), c.kind), 0.0f);
    if (c.runs.empty()) {
      // The button has the same line of text as the wave case, so it is the element kind that
      // denies it glyph state. Text without a single grapheme gets none either.
      EXPECT_TRUE(animator.glyphs.empty()) << c.name;
    } else {
      ASSERT_EQ(animator.glyphs.size(), 1u) << c.name;
      EXPECT_EQ(animator.glyphs.at("greeting").runs, c.runs) << c.name;
    }
    EXPECT_EQ(revealed(animator), c.first_frame) << c.name;
  }
}

}  // namespace
