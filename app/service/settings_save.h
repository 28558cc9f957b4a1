#pragma once
// Saving the settings from the service and applying what changed, and learning from the user's
// edits of an inserted dictation.
#include "core/settings/settings.h"

namespace murmel_app {

struct DictationService;

void save_settings(DictationService& service, murmel::Settings settings);
void learn_from_edits(DictationService& service);

}  // namespace murmel_app
