#include "main/run_app.h"

#include <memory>

#include "framework/base/thread.h"
#include "main/run_end.h"
#include "main/service_thread.h"
#include "main/shortcut_thread.h"
#include "main/update_setup.h"

namespace murmel_main {

murmel_app::state::UiState initial_ui_state(const StartupState& state) {
  murmel_app::state::UiState ui;
  ui.settings = state.settings;
  ui.notices = state.notices;
  ui.welcome = state.first_run;
  return ui;
}

std::expected<void, std::string> run_app(const Environment& env, const LogLine& log,
                                         vesk_platform::VolumeControl& control) {
  auto end = RunEnd::create();
  if (!end) return std::unexpected("cannot wait for the end of the run: " + end.error());

  StartupState state = run_startup_steps(env, log, control);
  auto shared = std::make_shared<murmel_app::state::SharedUiState>(initial_ui_state(state));
  // Kept for the whole run. A headless run presents no frame, so it calls neither the launch nor
  // the exit hook: a trial start could never be confirmed, and its third start would roll back.
  const auto updates = setup_updates(log);

  auto [service_sender, inbox] = murmel_app::service_inbox();
  // The sender the system's quit request goes through.
  const murmel_app::ServiceSender quit_sender = service_sender;
  auto finished = std::make_shared<ServiceFinished>();

  auto [shortcuts_sender, shortcuts_receiver] = vesk::unbounded_channel<murmel::Shortcuts>();
  {
    // std::function needs a copyable body; the thread is the cell's only user.
    auto shortcuts = std::make_shared<ShortcutThreadStart>();
    shortcuts->shortcuts = std::move(shortcuts_receiver);
    shortcuts->service = service_sender;
    auto started = vesk::spawn_named(
        "murmel-shortcuts", [shortcuts] { shortcut_listener_thread(std::move(*shortcuts)); },
        vesk::kDefaultThreadStack);
    if (!started) log("startup: shortcut thread not started: " + started.error());
  }

  auto service = std::make_shared<ServiceThreadStart>();
  service->settings = std::move(state.settings);
  service->shared = shared;
  service->inbox = std::move(inbox);
  service->sender = std::move(service_sender);
  service->shortcuts = std::move(shortcuts_sender);
  service->data_folder = state.data_folder;
  service->host = std::make_shared<HeadlessHostControl>(*end);
  service->finished = finished;
  service->first_run = state.first_run;
  service->updates = UpdateClientAccessor(updates);
  auto started = vesk::spawn_named(
      "murmel-service", [service] { dictation_service_thread(std::move(*service)); }, vesk::kDefaultThreadStack);
  if (!started) return std::unexpected(started.error());

  log(kHowToQuitLine);
  if ((*end)->wait() == RunEnd::Reason::SystemQuit) quit_requested_by_system(quit_sender, *finished, log);
  return {};
}

}  // namespace murmel_main
