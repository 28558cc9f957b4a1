/*
 * Checks the two decisions that settle how an utterance is transcribed. effective_speech_plan
 * turns the settings into a set of services and a segment mode, working them out from the
 * languages in auto mode and copying them otherwise. choose_plan then takes a mode and the
 * services at hand and picks the stream, the final transcriber, both or neither. Both are tested
 * as plain functions on values, with no engine or session.
 */
#include <gtest/gtest.h>

#include "core/engine/plan.h"
#include "core/settings/languages.h"

namespace murmel {
namespace {

// Everything but the languages keeps its default, including the mode, which the first test relies
// on being auto.
Settings with_languages(std::vector<std::string> languages) {
  Settings s;
  s.languages = std::move(languages);
  return s;
}

TEST(EffectiveSpeechPlan, AutoIsResolvedFromTheLanguages) {
  const SpeechLanguage& english = *SpeechLanguage::find("en-US");
  // Expected in two roles below: as the final service that Cantonese brings in, and as the
  // fallback when there is no language to take one from.
  const SpeechChoice gpt_file{SpeechService::MurmelFile, "gpt-transcribe"};

  const SpeechPlan one = effective_speech_plan(with_languages({"en-US"}));
  EXPECT_EQ(one.mode, SegmentMode::Single);
  EXPECT_EQ(one.preview, english.live);
  EXPECT_EQ(one.fallback, english.fallback);

  // The Cantonese row is not first, but its final override makes the whole plan hybrid.
  const SpeechPlan mixed = effective_speech_plan(with_languages({"en-US", "yue-Hant-HK"}));
  EXPECT_EQ(mixed.mode, SegmentMode::Hybrid);
  // The preview still follows the first language, so a later row can change the mode without
  // changing the live service.
  EXPECT_EQ(mixed.preview, english.live);
  EXPECT_EQ(mixed.final_text, gpt_file);
  ASSERT_TRUE(mixed.fallback.has_value());
  EXPECT_EQ(mixed.fallback->model, "openai/gpt-live-transcribe");

  Settings none = with_languages({});
  // A final service chosen by the user survives auto mode when no language overrides it, unlike
  // the missing fallback set on the next line.
  none.speech.final_text = SpeechChoice{SpeechService::MurmelFile, "my-model"};
  none.speech.fallback = std::nullopt;
  const SpeechPlan empty = effective_speech_plan(none);
  EXPECT_EQ(empty.mode, SegmentMode::Single);
  EXPECT_EQ(empty.preview, (SpeechChoice{SpeechService::Murmel, "soniox/stt-rt-v5"}));
  EXPECT_EQ(empty.final_text, none.speech.final_text);
  EXPECT_EQ(empty.fallback, gpt_file);  // in auto mode the fallback is always there
}

// Uses the language that makes auto mode hybrid, to show that an explicit mode ignores it:
// Segmented stays, and an absent fallback stays absent.
TEST(EffectiveSpeechPlan, OtherModesKeepTheSettingsAsTheyAre) {
  Settings s = with_languages({"yue-Hant-HK"});
  s.speech.mode = SegmentMode::Segmented;
  s.speech.preview = SpeechChoice{SpeechService::OrbentRelay, "p"};
  s.speech.final_text = SpeechChoice{SpeechService::OrbentFile, "f"};
  s.speech.fallback = std::nullopt;
  EXPECT_EQ(effective_speech_plan(s),
            (SpeechPlan{s.speech.preview, s.speech.final_text, std::nullopt, SegmentMode::Segmented}));
}

TEST(ChoosePlan, Table) {
  using P = UtterancePlan;
  const auto S = SegmentMode::Single, G = SegmentMode::Segmented, H = SegmentMode::Hybrid;
  const struct {
    PlanInputs in;
    // An empty plan means that neither service is there, whatever the mode.
    std::optional<P> plan;
  } cases[] = {
      // mode, realtime, final, final cooling
      {{S, true, true, false}, P::RealtimeOnly},
      {{S, false, true, false}, P::FinalOnly},
      {{S, true, false, false}, P::RealtimeOnly},
      {{S, false, false, false}, std::nullopt},
      {{G, true, true, false}, P::FinalOnly},
      {{G, true, true, true}, P::RealtimeOnly},
      {{G, false, true, true}, P::FinalOnly},  // without realtime the cooldown is not consulted
      {{G, false, false, false}, std::nullopt},
      {{H, true, true, false}, P::Both},
      {{H, true, true, true}, P::RealtimeOnly},
      {{H, false, true, true}, P::FinalOnly},
      {{H, true, false, false}, P::RealtimeOnly},
      {{H, false, false, false}, std::nullopt},
  };
  for (const auto& c : cases) {
    // A failure prints the mode as a number and then the three flags as 0 or 1, which identifies
    // the row.
    EXPECT_EQ(choose_plan(c.in), c.plan) << int(c.in.mode) << c.in.realtime << c.in.final_text << c.in.final_cooling;
  }
}

}  // namespace
}  // namespace murmel
