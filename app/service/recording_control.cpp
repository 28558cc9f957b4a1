#include "app/service/recording_control.h"

#include "app/service/dictation_service.h"

// Filled by the dispatch change.
namespace murmel_app {

std::string_view to_string(DictationAction action) {
  switch (action) {
    case DictationAction::Dictate: return "Dictate";
    case DictationAction::Translate: return "Translate";
    case DictationAction::Ask: return "Ask";
    case DictationAction::Command: return "Command";
  }
  return "Dictate";
}
void release_recording(DictationService&) {}
void cancel_recording(DictationService&, bool) {}
void show_failure(DictationService&, std::string) {}
void end_keyboard_session(DictationService&, std::optional<std::string>) {}
TakenRecording take_recording(DictationService&) { return {}; }
void start_dictation(DictationService&, const std::vector<DictationAction>&) {}
void refuse_without_engine(DictationService&) {}
void play_interaction_sound(DictationService&, std::uint8_t) {}

}  // namespace murmel_app
