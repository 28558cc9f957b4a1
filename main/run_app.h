#pragma once
// The whole run on the main thread: the start-up steps, the shared UI state, the service inbox,
// the worker threads, then either the host loop with the windows, the menu-bar item and the menu
// bar, or, in a session without an X display, a wait for the end of the run.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "app/state/ui_state.h"
#include "framework/app/window_loop/windowed_start.h"
#include "framework/platform/volume_control.h"
#include "main/environment.h"
#include "main/log_line.h"
#include "main/service_thread.h"
#include "main/startup.h"

namespace murmel_main {

// Step 6: the default UiState with the settings, the start-up notices as collected and the
// welcome flag of a first run.
murmel_app::state::UiState initial_ui_state(const StartupState& state);

// What both runs hand to the service thread from start-up (the settings move), with the run's own
// host control; the shortcut channel is added when the threads start.
ServiceThreadStart service_start(StartupState& state, std::shared_ptr<murmel_app::state::SharedUiState> shared,
                                 murmel_app::ServiceInbox inbox, murmel_app::ServiceSender sender,
                                 std::shared_ptr<murmel_app::HostControl> host,
                                 std::shared_ptr<ServiceFinished> finished, UpdateClientAccessor updates);

// The launch time handed to the extensions: nanoseconds since the Unix epoch, 0 for a clock that
// reads earlier.
std::uint64_t launch_time_ns(std::chrono::system_clock::time_point now);

// How a run that did not fail ended: it ran until its end, or it found another run on its data
// folder and handed over to it (hand_over_to_running) having opened nothing else there.
enum class RunEnded { Ran, HandedOver };

// The windowless run; `no_display` says why there are no windows, in a line after the start-up
// steps (so that they read as in every run). Success once the run has ended; the system error's
// text when the service thread cannot start. The quit signals must be blocked
// (block_quit_signals) before this is called.
std::expected<RunEnded, std::string> run_app(const Environment& env, const LogLine& log,
                                             vesk_platform::VolumeControl& control, const std::string& no_display);

// The windowed run on `host`; while it runs, its main window answers later starts on the session
// bus (MainWindowBusName). Success once the host loop has returned normally; the system
// error's text when the service thread cannot start, or the host's error text ("invalid app
// config: ", "launch failed: ", a surface that is unavailable, "host loop failed: "). No quit
// signal may be blocked: the host takes SIGTERM, SIGINT and SIGHUP as the system's quit request.
std::expected<RunEnded, std::string> run_windowed_app(const Environment& env, const LogLine& log,
                                                      vesk_platform::VolumeControl& control,
                                                      std::shared_ptr<const vesk_app::WindowedHost> host);

}  // namespace murmel_main
