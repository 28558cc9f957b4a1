#include "app/service/settings_save.h"

#include "app/service/dictation_service.h"

// Filled by the settings change.
namespace murmel_app {

void save_settings(DictationService&, murmel::Settings) {}
void learn_from_edits(DictationService&) {}

}  // namespace murmel_app
