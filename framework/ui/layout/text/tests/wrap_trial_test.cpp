#include "framework/ui/layout/text/wrap_trial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/ui/measure/measure_slot.h"
#include "framework/ui/measure/tests/real_fonts.h"

namespace vesk_ui {
namespace wrap_trial_test {

vesk_text::FontRequest body() {
  vesk_text::FontRequest request;
  request.size = 16;
  return request;
}

// A trial gives the wrap's lines unless it overflowed, overflows exactly when the wrap needs more
// lines than its limit, and every width it calls alike wraps to the same lines: on a sweep of
// widths, each trial checked against the wraps at all the widths that follow it.
void check_trials_against_wraps() {
  const std::string texts[] = {
      "The quick brown fox jumps over the lazy dog, twice (or 3.5 times); nobody saw it!",
      "Caf\u00E9 cr\u00E8me, na\u00EFvet\u00E9 et r\u00E9sum\u00E9 : \u00AB voil\u00E0 \u00BB, dit-elle.",
      "\u4ECA\u5929\u5929\u6C14\u5F88\u597D\uFF0C\u6211\u4EEC\u53BB\u516C\u56ED\u6563\u6B65\uFF0C\u7136\u540E\u3002",
      "Averyveryverylongwordthatmustbreakbetweenclusters and\nsecond paragraph\n\nthird",
  };
  for (const std::string& text : texts) {
    for (const std::uint32_t limit : {2u, 3u, 5u}) {
      std::vector<float> widths;
      for (float width = 20; width < 700; width *= 1.07f) widths.push_back(width);
      std::size_t alike = 0;
      for (std::size_t i = 0; i < widths.size(); ++i) {
        const WrapTrial trial = try_wrap(text, widths[i], body(), limit);
        const TextLines wrapped = wrap_text_lines(text, widths[i], body(), limit + 1);
        EXPECT_EQ(trial.overflowed, wrapped.size() > limit) << text << " at " << widths[i];
        if (!trial.overflowed) {
          EXPECT_EQ(trial.lines, wrapped) << text << " at " << widths[i];
        }
        for (std::size_t j = 0; j < widths.size(); ++j) {
          if (j == i || !wraps_alike(trial, widths[j], body())) continue;
          ++alike;
          const WrapTrial other = try_wrap(text, widths[j], body(), limit);
          EXPECT_EQ(other.lines, trial.lines) << text << " at " << widths[i] << " and " << widths[j];
          EXPECT_EQ(other.overflowed, trial.overflowed);
        }
      }
      EXPECT_GT(alike, 0u) << text;
    }
  }
  // At its own width a trial is always alike; at a NaN width never.
  const WrapTrial trial = try_wrap(texts[0], 100, body(), 3);
  EXPECT_TRUE(wraps_alike(trial, 100, body()));
  EXPECT_FALSE(wraps_alike(trial, std::nanf(""), body()));
}

// The same float, or both NaN.
bool same_float(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// A text prepared for its trials wraps as `try_wrap` wraps it alone, to every compared width it
// notes: over texts of several paragraphs, carriage returns, bad UTF-8, words wider than the line
// and kerning pairs, at widths from below one cluster to past the text, under line limits from 0.
void check_prepared_trials_against_try_wrap(const vesk_text::FontRequest& font) {
  const std::string texts[] = {
      "",
      "\r",  // empty once cleaned, but not empty as given: a limit of 0 still overflows
      "AVAYA Tao, LT Yo! Fa Pa Ra Wa ya: \"quoted\" (or 3.5 times); nobody saw it happen!",
      "Caf\u00E9 cr\u00E8me, na\u00EFvet\u00E9 et r\u00E9sum\u00E9 : \u00AB voil\u00E0 \u00BB, dit-elle.",
      "\u4ECA\u5929\u5929\u6C14\u5F88\u597D\uFF0C\u6211\u4EEC\u53BB\u516C\u56ED\u6563\u6B65\uFF0C\u7136\u540E\u3002",
      "Averyveryverylongwordthatmustbreakbetweenclusters and\nsecond paragraph\n\nthird",
      "one\r\ntwo three\rfour \xFF\xFE five \xE2\x82 six\n",
      "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7 \U0001F469\u200D\U0001F4BB e\u0301\u0302 "
      "\u0915\u094D\u0937\u093F \u0928\u092E\u0938\u094D\u0924\u0947 \tx\u200By",
  };
  for (const std::string& text : texts) {
    const WrapTrials trials(text, font);
    for (const std::uint32_t limit : {0u, 1u, 2u, 3u, 5u, UINT32_MAX}) {
      std::vector<float> widths = {std::nanf(""), -5, 0};
      for (float width = 3; width < 1500; width *= 1.19f) widths.push_back(width);
      for (const float width : widths) {
        const WrapTrial alone = try_wrap(text, width, font, limit);
        const WrapTrial prepared = trials.wrap(width, limit);
        EXPECT_EQ(prepared.lines, alone.lines) << text << " at " << width << " in " << limit;
        EXPECT_EQ(prepared.overflowed, alone.overflowed) << text << " at " << width << " in " << limit;
        EXPECT_TRUE(same_float(prepared.limit, alone.limit));
        EXPECT_TRUE(same_float(prepared.widest_fitting, alone.widest_fitting)) << text << " at " << width;
        EXPECT_TRUE(same_float(prepared.narrowest_overflowing, alone.narrowest_overflowing)) << text << " at " << width;
      }
    }
  }
}

TEST(WrapTrial, PreparedTrialsAgreeWithTrialsAlone) {
  ASSERT_FALSE(*MeasureSlot::read());
  for (const float size : {5.0f, 11.0f, 16.0f}) {
    vesk_text::FontRequest font;
    font.size = size;
    check_prepared_trials_against_try_wrap(font);
  }
  // A stack without faces for the family estimates too.
  const ScopedMeasureFontStack installed(vesk_text::FontStack::new_empty());
  check_prepared_trials_against_try_wrap(body());
}

TEST(WrapTrial, AgreesWithTheWrap) {
  ASSERT_FALSE(*MeasureSlot::read());
  check_trials_against_wraps();
}

class WrapTrialInRealFaces : public testing::WithRealFonts {};

TEST_F(WrapTrialInRealFaces, AgreesWithTheWrap) {
  ASSERT_TRUE(*MeasureSlot::read());
  check_trials_against_wraps();
}

TEST_F(WrapTrialInRealFaces, PreparedTrialsAgreeWithTrialsAlone) { check_prepared_trials_against_try_wrap(body()); }

}  // namespace wrap_trial_test
}  // namespace vesk_ui
