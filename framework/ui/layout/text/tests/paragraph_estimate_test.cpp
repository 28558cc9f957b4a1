#include "framework/ui/layout/text/paragraph_estimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/text/unicode/grapheme.h"
#include "framework/ui/measure/measure_slot.h"
#include "framework/ui/measure/tests/real_fonts.h"
#include "framework/ui/measure/text_measure.h"

namespace vesk_ui {
namespace paragraph_estimate_test {

// Kerning pairs, accents, Greek, ideographs and wide punctuation, text-presentation and keycap
// emoji, a ZWJ sequence, flags (regional indicators pair up by count), a Devanagari conjunct,
// combining marks, Hangul jamo, a tab and zero-width characters.
const std::vector<std::string>& paragraphs() {
  static const std::vector<std::string> texts = {
      "AVAYA Tao, LT Yo! Fa Pa Ra Wa ya \"quoted\" (3.5)",
      "Caf\u00E9 cr\u00E8me, na\u00EFvet\u00E9 et r\u00E9sum\u00E9 : \u00AB voil\u00E0 \u00BB",
      "\u0397 \u03B3\u03C1\u03AE\u03B3\u03BF\u03C1\u03B7 \u4ECA\u5929\u5929\u6C14\uFF0C\u6211\u4EEC\u3002",
      "\u2764 \u2764\uFE0F 1\uFE0F\u20E3 \U0001F469\u200D\U0001F4BB x\U0001F44D\U0001F3FD",
      "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7 \U0001F1E9\U0001F1EA\U0001F1EB x",
      "\u0915\u094D\u0937\u093F \u0928\u092E\u0938\u094D\u0924\u0947 e\u0301\u0302 a\u0308",
      "\u1100\u1161\u11A8 \uD55C\uAE00\ttab\u200Bzero\u00ADsoft \u0007 end",
  };
  return texts;
}

// Every line of every paragraph, grown one cluster at a time from each start as a wrap grows it,
// then again from its start in one step: each width is `measure_text_run`'s for the line alone,
// to the bit.
void check_widths_against_measure(const vesk_text::FontRequest& font) {
  for (const std::string& text : paragraphs()) {
    const auto estimate = ParagraphEstimate::of(text, font);
    ASSERT_TRUE(estimate) << text;
    std::vector<std::size_t> cuts;
    vesk_text::for_each_grapheme(text, [&](std::size_t start, std::size_t) { cuts.push_back(start); });
    cuts.push_back(text.size());
    const std::string_view all = text;
    for (std::size_t from = 0; from + 1 < cuts.size(); ++from) {
      ParagraphEstimate::Reader growing(*estimate);
      for (std::size_t to = from + 1; to < cuts.size(); ++to) {
        const std::string_view line = all.substr(cuts[from], cuts[to - 1] - cuts[from]);
        const std::string_view next = all.substr(cuts[to - 1], cuts[to] - cuts[to - 1]);
        const float expected = measure_text_run(all.substr(cuts[from], cuts[to] - cuts[from]), font).width;
        EXPECT_EQ(growing.joined_width(line, next), expected) << text << " [" << cuts[from] << ", " << cuts[to]
                                                              << ") at " << font.size;
        ParagraphEstimate::Reader fresh(*estimate);
        EXPECT_EQ(fresh.joined_width({}, all.substr(cuts[from], cuts[to] - cuts[from])), expected);
      }
    }
  }
}

TEST(ParagraphEstimate, GivesTheEstimateOfEveryLine) {
  ASSERT_FALSE(*MeasureSlot::read());
  for (const float size : {0.0f, 7.5f, 8.0f, 11.9f, 12.0f, 14.0f, 16.0f, 61.0f, 200.0f, std::nanf("")}) {
    vesk_text::FontRequest font;
    font.size = size;
    check_widths_against_measure(font);
  }
}

// Text that is not where the paragraph holds it, or cut inside a cluster, is left to the caller.
TEST(ParagraphEstimate, GivesNothingForTextNotPlacedInTheParagraph) {
  const std::string text = "ab e\u0301cd";
  vesk_text::FontRequest font;
  font.size = 16;
  const auto estimate = ParagraphEstimate::of(text, font);
  ASSERT_TRUE(estimate);
  const std::string_view all = text;
  const std::string elsewhere = "ab";
  ParagraphEstimate::Reader reader(*estimate);
  EXPECT_FALSE(reader.joined_width("xb", all.substr(2, 1)));            // other bytes before the piece
  EXPECT_FALSE(reader.joined_width(all.substr(0, 3), all.substr(3, 1)));  // ends inside "e\u0301"
  EXPECT_FALSE(reader.joined_width(all.substr(4, 2), all.substr(6, 1)));  // starts inside it
  EXPECT_FALSE(reader.joined_width(all.substr(0, 3), elsewhere));       // the piece lies elsewhere
  EXPECT_EQ(reader.joined_width(all.substr(0, 3), all.substr(3, 3)), measure_text_run("ab e\u0301", font).width);
}

// A stack without faces for the family measures nothing, so the widths are the estimate's again.
TEST(ParagraphEstimate, EstimatesBesideAStackWithoutFaces) {
  const ScopedMeasureFontStack installed(vesk_text::FontStack::new_empty());
  vesk_text::FontRequest font;
  font.size = 16;
  check_widths_against_measure(font);
}

class ParagraphEstimateBesideRealFaces : public testing::WithRealFonts {};

TEST_F(ParagraphEstimateBesideRealFaces, LeavesAMeasuredFamilyToTheStack) {
  vesk_text::FontRequest font;
  font.size = 16;
  EXPECT_FALSE(ParagraphEstimate::of(paragraphs().front(), font));
}

}  // namespace paragraph_estimate_test
}  // namespace vesk_ui
