/*
 * Pins the wording of compact_duration, to_string and speech_failure_text. The three build on each
 * other: the failure text usually wraps the display text, and the display text of a timeout
 * contains a compact duration. Whole strings are compared, so a change in the innermost function
 * can fail tests of the outer ones too.
 */
#include "core/dictation/speech_error.h"

#include <gtest/gtest.h>

#include <chrono>

namespace murmel {
namespace {

using namespace std::chrono_literals;

// The rows sit at the edges of the unit choice and the digit loop. 1250us is 1 ms with 250000 ns
// left, which yields the digits 2 and 5 and then stops at remainder 0. 1s + 1ns must keep its
// eight zeros before the final 1. 999us stays just below the switch to ms, and 3600s stays in
// seconds because no larger unit exists.
TEST(CompactDuration, UsesLargestUnitWithOnlyNeededDecimals) {
  const struct {
    std::chrono::nanoseconds duration;
    const char* text;
  } cases[] = {
      {15s, "15s"},
      {1500ms, "1.5s"},
      {800ms, "800ms"},
      {1s + 1ns, "1.000000001s"},
      {1250us, "1.25ms"},
      {999us, "999\u00b5s"},
      {2500ns, "2.5\u00b5s"},
      {1ns, "1ns"},
      {0ns, "0ns"},
      {-5ms, "0ns"},
      {3600s, "3600s"},
  };
  for (const auto& c : cases) EXPECT_EQ(compact_duration(c.duration), c.text) << c.duration.count();
}

TEST(SpeechError, DisplayTexts) {
  using E = SpeechError;
  // One row for each alternative of SpeechError::Kind; a new alternative needs its own row here.
  const struct {
    SpeechError error;
    const char* text;
  } cases[] = {
      {{E::Connect{"refused"}}, "could not connect to the speech service: refused"},
      {{E::Credentials{"bad token"}}, "the speech service refused the credentials: bad token"},
      {{E::Reported{"rate_limited", "slow down"}}, "the speech service reported rate_limited: slow down"},
      {{E::Unexpected{"binary frame"}}, "unexpected message from the speech service: binary frame"},
      {{E::Closed{"1006"}}, "the speech connection closed: 1006"},
      {{E::Timeout{15s}}, "the speech service did not answer within 15s"},
      {{E::Http{503, "busy"}}, "the speech service returned HTTP 503: busy"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_string(c.error), c.text);
    EXPECT_EQ(fmt::format("{}", c.error), c.text);
  }
}

TEST(SpeechFailureText, ModelNotAvailableKeepsAudioOtherwisePrefixesDisplay) {
  EXPECT_EQ(speech_failure_text({SpeechError::Reported{"model_not_available", "try later"}}),
            "the speech service isn't available right now; the audio is kept in History to retry later");
  // Any other reported code takes the general road: the prefix followed by the display text.
  EXPECT_EQ(speech_failure_text({SpeechError::Reported{"rate_limited", "slow down"}}),
            "transcription failed: the speech service reported rate_limited: slow down");
  // The code must match exactly; only a Reported error carries it.
  EXPECT_EQ(speech_failure_text({SpeechError::Reported{"Model_Not_Available", "x"}}),
            "transcription failed: the speech service reported Model_Not_Available: x");
  // The same words as the text of another kind are no code, so the retry notice must not appear.
  EXPECT_EQ(speech_failure_text({SpeechError::Unexpected{"model_not_available"}}),
            "transcription failed: unexpected message from the speech service: model_not_available");
  // Passes through all three functions: 1500ms becomes "1.5s", then the timeout sentence, then the
  // prefixed failure text.
  EXPECT_EQ(speech_failure_text({SpeechError::Timeout{1500ms}}),
            "transcription failed: the speech service did not answer within 1.5s");
}

}  // namespace
}  // namespace murmel
