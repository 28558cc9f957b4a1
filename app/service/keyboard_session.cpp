#include "app/service/keyboard_session.h"

#include "app/service/dictation_service.h"

// Filled by the keyboard session's change.
namespace murmel_app {

bool keyboard_lease_live(const DictationService&) { return false; }
void start_keyboard_session(DictationService&) {}
void drive_keyboard_session(DictationService&) {}
void finish_keyboard_utterance(DictationService&, const EngineUpdate::Finished&) {}
std::expected<void, std::string> resume_microphone(DictationService&) { return {}; }

}  // namespace murmel_app
