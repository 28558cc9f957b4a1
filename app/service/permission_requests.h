#pragma once
// What the service does when the user presses a permission row's button on a desktop that has
// no prompts of its own: it asks the system's probes to grant what they can, starts the desktop's
// settings program where one is installed, and otherwise puts on the row what the user can do by
// hand, so that a press never ends in a log line alone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/state/shared_ui_state.h"

namespace murmel_app {

struct DictationService;

// The one command that turns accessibility on in a GNOME-compatible session.
inline constexpr std::string_view ACCESSIBILITY_COMMAND =
    "gsettings set org.gnome.desktop.interface toolkit-accessibility true";

// The row text for Accessibility while it is still off after the user asked.
std::string accessibility_help();

// Sets or clears the row text of `permission` (0 microphone, 1 Accessibility, 2 Input Monitoring).
void set_permission_help(state::SharedUiState& shared, std::uint8_t permission, std::optional<std::string> help);

// Asks the probes to grant `permission` (1 Accessibility, 2 Input Monitoring); a refusal is logged.
// True when the system took the request.
bool ask_system_for_permission(DictationService& service, std::uint8_t permission);

// The desktop's settings program for `permission`, when the probes offer one: true when they did
// (started, or the row now says what to use instead); false when this system's settings are
// reached by their address.
bool open_settings_program(DictationService& service, std::uint8_t permission);

}  // namespace murmel_app
