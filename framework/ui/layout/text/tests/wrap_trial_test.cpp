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

TEST(WrapTrial, AgreesWithTheWrap) {
  ASSERT_FALSE(*MeasureSlot::read());
  check_trials_against_wraps();
}

class WrapTrialInRealFaces : public testing::WithRealFonts {};

TEST_F(WrapTrialInRealFaces, AgreesWithTheWrap) {
  ASSERT_TRUE(*MeasureSlot::read());
  check_trials_against_wraps();
}

}  // namespace wrap_trial_test
}  // namespace vesk_ui
