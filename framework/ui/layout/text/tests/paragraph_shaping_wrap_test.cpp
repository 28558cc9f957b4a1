#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "framework/text/fonts/extending_shaper.h"
#include "framework/ui/layout/text/paragraph_measure.h"
#include "framework/ui/layout/text/text_lines.h"
#include "framework/ui/measure/measure_slot.h"
#include "framework/ui/measure/text_measure.h"
#include "framework/ui/measure/tests/real_fonts.h"

namespace vesk_ui {
namespace paragraph_shaping_wrap_test {

constexpr std::uint32_t kNoLimit = std::numeric_limits<std::uint32_t>::max();

vesk_text::FontRequest font(float size, std::uint16_t weight = 400) {
  vesk_text::FontRequest request;
  request.size = size;
  request.weight = weight;
  return request;
}

class ParagraphShapingWrap : public testing::WithRealFonts {};

// Wrapping through one shaping of each paragraph gives the lines of measuring every candidate
// line alone, at widths that put the cuts everywhere: between words, inside long words, at
// ligatures and kerning pairs, before punctuation that may not start a line.
TEST_F(ParagraphShapingWrap, GivesTheLinesOfMeasuringEachLine) {
  ASSERT_TRUE(*MeasureSlot::read());
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"Latin with ligatures and kerning",
       "The office affinity of AVAV To Ty Wa fjord ffl, \"quoted\" Yo. LT P. (brackets) "
       "and a Verylongwordwithoutanybreakopportunity; e\u0301e\u0300 A\u030A!"},
      {"CJK", "\u4ECA\u5929\u7684\u5929\u6C14\u5F88\u597D\uFF0C\u6211\u4EEC\u53BB\u516C\u56ED\u6563\u6B65\uFF0C"
              "\u7136\u540E\u5403\u5348\u996D\u3002\u300C\u5927\u5BB6\u300D\u90FD\u5F88\u9AD8\u5174\u3002"},
      {"Arabic", "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
                 "\u0647\u0630\u0627 \u0646\u0635 \u0639\u0631\u0628\u064A \u0637\u0648\u064A\u0644 "
                 "\u0644\u0644\u0627\u062E\u062A\u0628\u0627\u0631\u060C \u0648\u0627\u0644\u0643\u0644\u0645\u0627\u062A "
                 "\u0645\u062A\u0635\u0644\u0629."},
      {"mixed Latin, CJK, Arabic and Hebrew",
       "Meeting at 10:30 \u4F1A\u8BAE\u5BA4 with \u0645\u0631\u062D\u0628\u0627 and \u05E9\u05DC\u05D5\u05DD, "
       "then caf\u00E9 \u2014 fine."},
      {"tabs", "a\tb\tAV\tTo\t\tcolumns\tof\ttabbed\twords\tin\ta\trow"},
      {"emoji", "Hello \U0001F600 world \U0001F44D\U0001F3FD and \U0001F469\u200D\U0001F4BB done \U0001F1E9\U0001F1EA!"},
      {"emoji alone", "\U0001F600\U0001F44D\U0001F3FD\U0001F469\u200D\U0001F4BB\U0001F1E9\U0001F1EA\U0001F600\U0001F600"},
      {"digits and common characters", "1,234.56 + 7,890.12 = 9,124.68 (100%) -- 12:30 / 24:00 #42 @7"},
      {"several paragraphs", "First line of text.\nSecond, longer line of text here.\n\nAfter a blank one."},
  };
  for (const Case& c : cases) {
    for (const float size : {13.0f, 16.0f}) {
      for (const std::uint16_t weight : {std::uint16_t{400}, std::uint16_t{700}}) {
        for (const float width : {0.0f, 37.0f, 61.5f, 90.0f, 143.0f, 260.0f, 10000.0f}) {
          for (const std::uint32_t max_lines : {kNoLimit, 2u}) {
            EXPECT_EQ(wrap_text_lines(c.text, width, font(size, weight), max_lines),
                      wrap_text_lines_measuring_each_line(c.text, width, font(size, weight), max_lines))
                << c.what << " at " << width << " px, size " << size << ", weight " << weight << ", " << max_lines
                << " lines";
          }
        }
      }
    }
  }
}

// The point of it: a paragraph of one face is shaped once, not once per candidate line, in
// Latin as in CJK (one candidate per character there).
TEST_F(ParagraphShapingWrap, ShapesAParagraphOfOneFaceOnce) {
  const std::string texts[] = {
      "Nobody saw it happen; the office clerk waved at fifty very affable walkers who took coffee "
      "without sugar, and then everyone went home before the rain.",
      "\u4ECA\u5929\u7684\u5929\u6C14\u5F88\u597D\uFF0C\u6211\u4EEC\u53BB\u516C\u56ED\u6563\u6B65\uFF0C"
      "\u7136\u540E\u5403\u5348\u996D\u3002\u5927\u5BB6\u90FD\u5F88\u9AD8\u5174\u3002",
  };
  const auto shapings = [] {
    const vesk_text::ExtendingShaperCounts counts = vesk_text::extending_shaper_counts();
    return counts.shaped_whole + counts.shaped_extended + counts.repeated + counts.remembered;
  };
  for (const std::string& text : texts) {
    vesk_text::reset_extending_shaper();
    const TextLines alone = wrap_text_lines_measuring_each_line(text, 120, font(16), kNoLimit);
    const auto measured_alone = shapings();
    ASSERT_GT(alone.size(), 3u) << text;
    vesk_text::reset_extending_shaper();
    EXPECT_EQ(wrap_text_lines(text, 120, font(16), kNoLimit), alone);
    EXPECT_LT(shapings() * 10, measured_alone) << text;
  }
}

// A line that grows in its buffer is compared only past its last match; any other line (other
// bytes, the same buffer for another place, a shorter line) is compared whole.
TEST_F(ParagraphShapingWrap, JoinedWidthComparesEveryLineItIsGiven) {
  const std::string paragraph = "office affinity of the walkers";
  ParagraphMeasure measure(paragraph, font(16));
  ASSERT_TRUE(measure.reads_shaping());
  const std::string_view text(paragraph);
  const auto alone = [&](std::string_view piece) { return measure_text_run(piece, font(16)).width; };
  std::string line;
  line.reserve(64);  // one buffer for every line below
  line = "office";
  EXPECT_EQ(measure.joined_width(line, text.substr(6, 9)), alone("office affinity"));
  line.append(" affinity");
  EXPECT_EQ(measure.joined_width(line, text.substr(15, 3)), alone("office affinity of"));
  // Other bytes than the paragraph's, in another buffer, for the same place and longer.
  const std::string other = "officE affinity of";
  EXPECT_EQ(measure.joined_width(other, text.substr(18, 4)), std::nullopt);
  // The buffer's bytes given for a place further on, where they are not the paragraph's.
  line = "office";
  EXPECT_EQ(measure.joined_width(line, text.substr(22, 8)), std::nullopt);
  // Shorter than the last match, and back to the paragraph's bytes.
  line = "of";
  EXPECT_EQ(measure.joined_width(line, text.substr(2, 4)), alone("office"));
  line = "affinity";
  EXPECT_EQ(measure.joined_width(line, text.substr(15, 3)), alone("affinity of"));
}

// Long lines, whose widths are carried on piece by piece from the line's start: the lines of
// measuring each line alone, in Latin with runs of spaces, CJK with a break at every character,
// Arabic, and mixed text whose lines fall back to measuring alone.
TEST_F(ParagraphShapingWrap, LongLinesGiveTheLinesOfMeasuringEachLine) {
  ASSERT_TRUE(*MeasureSlot::read());
  const auto repeated = [](std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out.append(piece);
    return out;
  };
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"Latin with runs of spaces", repeated("The office  affinity   of AVAV To Ty, fjord ffl; 12:30 -- ", 12)},
      {"CJK", repeated("\u4ECA\u5929\u7684\u5929\u6C14\u5F88\u597D\uFF0C\u300C\u6211\u4EEC\u300D\u53BB\u516C\u56ED"
                       "\u3002 123 ",
                       12)},
      {"Arabic", repeated("\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
                          "\u0647\u0630\u0627 \u0646\u0635 \u0639\u0631\u0628\u064A, ",
                          10)},
      {"mixed", repeated("Meeting at 10:30 \u4F1A\u8BAE\u5BA4 with \u0645\u0631\u062D\u0628\u0627 and caf\u00E9 ", 8)},
  };
  for (const Case& c : cases) {
    for (const float width : {400.0f, 1234.5f, 4000.0f}) {
      for (const std::uint32_t max_lines : {kNoLimit, 2u}) {
        EXPECT_EQ(wrap_text_lines(c.text, width, font(16), max_lines),
                  wrap_text_lines_measuring_each_line(c.text, width, font(16), max_lines))
            << c.what << " at " << width << " px, " << max_lines << " lines";
      }
    }
  }
}

// The widths of a line given piece by piece, carried on from the widths before: longer, the same
// end again, shorter than the last from the same start (a run of spaces placed space by space),
// and a new start. Each is the line measured alone.
TEST_F(ParagraphShapingWrap, JoinedWidthsCarriedOnAreTheLinesOwn) {
  const std::string paragraph = "office   affinity of the cafe walkers, fjord AV  To";
  ParagraphMeasure measure(paragraph, font(16));
  ASSERT_TRUE(measure.reads_shaping());
  const std::string_view text(paragraph);
  struct Query {
    std::size_t start, line_end, end;
  };
  const Query queries[] = {{0, 6, 9},   {0, 6, 7},   {0, 7, 8},   {0, 8, 9},   {0, 9, 17},  {0, 17, 17},
                           {0, 17, 18}, {0, 18, 20}, {0, 20, 25}, {0, 20, 21}, {0, 25, 29}, {9, 17, 20},
                           {9, 20, 29}, {9, 29, 30}, {9, 29, 39}, {9, 39, 51}, {39, 45, 51}, {0, 9, 51}};
  std::size_t given = 0;
  for (const Query& q : queries) {
    const std::string line(text.substr(q.start, q.line_end - q.start));
    const auto joined = measure.joined_width(line, text.substr(q.line_end, q.end - q.line_end));
    const auto alone = measure_text_run(text.substr(q.start, q.end - q.start), font(16)).width;
    if (!joined) continue;
    ++given;
    EXPECT_EQ(*joined, alone) << q.start << ", " << q.line_end << ", " << q.end;
  }
  EXPECT_GE(given, 12u);
}

}  // namespace paragraph_shaping_wrap_test
}  // namespace vesk_ui
