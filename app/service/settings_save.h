#pragma once
// Saving the settings from the service and applying what changed, and learning from the user's
// edits of an inserted dictation.
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/settings.h"
#include "framework/platform/login_item.h"

namespace murmel_app {

// Shown when the system holds the login item until the user approves it.
inline constexpr std::string_view LOGIN_ITEM_APPROVAL =
    "allow Murmel to start at login in your desktop's Startup Applications settings";

struct DictationService;

// What the login item answered: its status, and why the change asked of it failed when it did.
struct LoginItemAnswer {
  vesk_platform::LoginItemStatus status = vesk_platform::LoginItemStatus::Unavailable;
  std::optional<std::string> problem;
};

// Whether the application starts at login with the item in `status` (waiting for approval counts).
bool starts_at_login(vesk_platform::LoginItemStatus status);

// The login item as the run starts: a first run with launch at login on registers it; the
// settings' `launch_at_login` then follows what the item is, whatever the file said, so that the
// switch shows the truth. Failures are notices.
LoginItemAnswer start_login_item(DictationService& service, bool first_run);

// Writes `settings.json` (a failure is a notice; the new settings apply all the same), makes the
// record current, carries each change to the part that owns it and rebuilds the engine.
void save_settings(DictationService& service, murmel::Settings settings);
// Reads the field of the last insertion back once, under the inserter's lock; the corrections it
// finds become vocabulary, announced and saved. Nothing learned: nothing saved.
void learn_from_edits(DictationService& service);

}  // namespace murmel_app
