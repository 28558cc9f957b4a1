#pragma once
// How an utterance is transcribed: the effective speech configuration of the settings, and the
// plan that the start picks from it and from the services the engine holds.
#include <cstdint>
#include <optional>

#include "core/settings/settings.h"

namespace murmel {

// The effective speech configuration; `mode` is never Auto.
struct SpeechPlan {
  SpeechChoice preview;     // realtime (live text)
  SpeechChoice final_text;  // final transcription of segments and recordings
  std::optional<SpeechChoice> fallback;
  SegmentMode mode = SegmentMode::Single;
  bool operator==(const SpeechPlan&) const = default;
};

// Resolves Auto from the language catalogue; any other mode takes the settings as they are. Pure.
SpeechPlan effective_speech_plan(const Settings& settings);

// The plan byte of an utterance.
enum class UtterancePlan : std::uint8_t {
  RealtimeOnly = 1,  // the live stream gives the final text
  FinalOnly = 2,     // segments go to the final transcriber; no realtime session
  Both = 3,          // live stream for the live text, segments for the final text
};

// What the engine holds when an utterance starts.
struct PlanInputs {
  SegmentMode mode = SegmentMode::Single;  // resolved, never Auto
  bool realtime = false;                   // a realtime service exists
  bool final_text = false;                 // a final transcriber exists
  bool final_cooling = false;              // the final slot is cooling down
};

// The plan, or nothing when no speech service fits. The cooldown only counts when both services
// exist: without a realtime service there is nothing to fall back to but the segments.
std::optional<UtterancePlan> choose_plan(const PlanInputs& inputs);

}  // namespace murmel
