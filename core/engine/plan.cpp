/*
 * Turns the settings into a concrete speech configuration, then picks one utterance's plan from
 * the services at hand. The second step needs the mode resolved by the first: it has no branch for
 * Auto and would treat it like Single.
 */
#include "core/engine/plan.h"

#include "core/settings/languages.h"

namespace murmel {

SpeechPlan effective_speech_plan(const Settings& settings) {
  const SpeechSettings& speech = settings.speech;
  if (speech.mode != SegmentMode::Auto) {
    return SpeechPlan{speech.preview, speech.final_text, speech.fallback, speech.mode};
  }
  const auto rows = resolve_languages(settings.languages);
  SpeechPlan plan;
  plan.preview = rows.empty() ? no_language_live() : rows.front()->live;
  const SpeechLanguage* with_override = nullptr;
  // The first row with an override wins, even behind rows without one: with A (none) then B
  // (override), the preview comes from A, final text and fallback from B, and the mode is Hybrid.
  for (const SpeechLanguage* row : rows) {
    if (row->final_override) {
      with_override = row;
      break;
    }
  }
  plan.final_text = with_override ? *with_override->final_override : speech.final_text;
  if (with_override) {
    plan.fallback = with_override->fallback;
  } else if (!rows.empty()) {
    plan.fallback = rows.front()->fallback;
  } else {
    plan.fallback = no_language_fallback();
  }
  plan.mode = with_override ? SegmentMode::Hybrid : SegmentMode::Single;
  return plan;
}

std::optional<UtterancePlan> choose_plan(const PlanInputs& in) {
  const bool unusable = !in.final_text || (in.realtime && in.final_cooling);
  if (in.mode == SegmentMode::Hybrid) {
    if (in.realtime) return unusable ? UtterancePlan::RealtimeOnly : UtterancePlan::Both;
    if (unusable) return std::nullopt;
    return UtterancePlan::FinalOnly;
  }
  if (unusable) {
    if (in.realtime) return UtterancePlan::RealtimeOnly;
    return std::nullopt;
  }
  if (in.mode == SegmentMode::Segmented) return UtterancePlan::FinalOnly;
  // Single turns to the final transcriber only when there is no realtime service.
  return in.realtime ? UtterancePlan::RealtimeOnly : UtterancePlan::FinalOnly;
}

}  // namespace murmel
