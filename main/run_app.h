#pragma once
// The whole run on the main thread: the start-up steps, the shared UI state, the service inbox,
// the threads "murmel-shortcuts" and "murmel-service", then the wait for the end of the run.
//
// Until the windows exist there is no interface language to load (texts stay English), no launch
// description, menu-bar item or tray thread, no update client, and no host loop: the main thread
// only waits for the service's exit or the system's quit request.
#include <expected>
#include <string>

#include "app/state/ui_state.h"
#include "framework/platform/volume_control.h"
#include "main/environment.h"
#include "main/log_line.h"
#include "main/startup.h"

namespace murmel_main {

// Step 6: the default UiState with the settings, the start-up notices as collected and the
// welcome flag of a first run.
murmel_app::state::UiState initial_ui_state(const StartupState& state);

// Success once the run has ended; the system error's text when the service thread cannot start.
// The quit signals must be blocked (block_quit_signals) before this is called.
std::expected<void, std::string> run_app(const Environment& env, const LogLine& log,
                                         vesk_platform::VolumeControl& control);

}  // namespace murmel_main
