#pragma once
// Saving the settings from the service and applying what changed, and learning from the user's
// edits of an inserted dictation.
#include <string_view>

#include "core/settings/settings.h"

namespace murmel_app {

// Shown when the system holds the login item until the user approves it.
inline constexpr std::string_view LOGIN_ITEM_APPROVAL =
    "allow Murmel to start at login in your desktop's Startup Applications settings";

struct DictationService;

// Writes `settings.json` (a failure is a notice; the new settings apply all the same), makes the
// record current, carries each change to the part that owns it and rebuilds the engine.
void save_settings(DictationService& service, murmel::Settings settings);
// Reads the field of the last insertion back once, under the inserter's lock; the corrections it
// finds become vocabulary, announced and saved. Nothing learned: nothing saved.
void learn_from_edits(DictationService& service);

}  // namespace murmel_app
