#include "main/run_app.h"

#include <memory>
#include <variant>

#include "app/ui/tray/tray_status_thread.h"
#include "framework/app/launch_manifest.h"
#include "framework/app/product_root/product_root.h"
#include "framework/app/run_entry/run_entry.h"
#include "framework/app/window_loop/window_launch.h"
#include "framework/base/thread.h"
#include "framework/ui/wake_hook.h"
#include "main/display_probe.h"
#include "main/handle_callbacks.h"
#include "main/host_event_handler.h"
#include "main/application_launch.h"
#include "main/main_window_bus.h"
#include "main/run_end.h"
#include "main/service_thread.h"
#include "main/shortcut_thread.h"
#include "main/sink_host_control.h"
#include "main/update_setup.h"

namespace murmel_main {
namespace {

// Steps 11 and 12: "murmel-shortcuts" (a failure is logged, and the run goes on without global
// shortcuts), then "murmel-service" with `start`, which gets the shortcut channel's sender here
// (a failure is the run's error).
std::expected<void, std::string> start_worker_threads(ServiceThreadStart start, const LogLine& log) {
  auto [shortcuts_sender, shortcuts_receiver] = vesk::unbounded_channel<murmel::Shortcuts>();
  {
    // std::function needs a copyable body; the thread is the cell's only user.
    auto shortcuts = std::make_shared<ShortcutThreadStart>();
    shortcuts->shortcuts = std::move(shortcuts_receiver);
    shortcuts->service = start.sender;
    auto started = vesk::spawn_named(
        "murmel-shortcuts", [shortcuts] { shortcut_listener_thread(std::move(*shortcuts)); },
        vesk::kDefaultThreadStack);
    if (!started) log("startup: shortcut thread not started: " + started.error());
  }

  auto service = std::make_shared<ServiceThreadStart>(std::move(start));
  service->shortcuts = std::move(shortcuts_sender);
  auto started = vesk::spawn_named(
      "murmel-service", [service] { dictation_service_thread(std::move(*service)); }, vesk::kDefaultThreadStack);
  if (!started) return std::unexpected(started.error());
  return {};
}

}  // namespace

ServiceThreadStart service_start(StartupState& state, std::shared_ptr<murmel_app::state::SharedUiState> shared,
                                 murmel_app::ServiceInbox inbox, murmel_app::ServiceSender sender,
                                 std::shared_ptr<murmel_app::HostControl> host,
                                 std::shared_ptr<ServiceFinished> finished, UpdateClientAccessor updates) {
  ServiceThreadStart start;
  start.settings = std::move(state.settings);
  start.shared = std::move(shared);
  start.inbox = std::move(inbox);
  start.sender = std::move(sender);
  start.data_folder = state.data_folder;
  start.host = std::move(host);
  start.finished = std::move(finished);
  start.first_run = state.first_run;
  start.unreadable_settings_in_place = state.unreadable_settings_in_place;
  start.holds = vesk_update::hold_updates(updates.client());
  start.updates = std::move(updates);
  return start;
}

murmel_app::state::UiState initial_ui_state(const StartupState& state) {
  murmel_app::state::UiState ui;
  ui.settings = state.settings;
  ui.notices = state.notices;
  ui.welcome = state.first_run;
  return ui;
}

std::uint64_t launch_time_ns(std::chrono::system_clock::time_point now) {
  // The system clock counts in signed 64-bit nanoseconds or coarser, so every later time fits.
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  return since <= 0 ? 0 : static_cast<std::uint64_t>(since);
}

std::expected<RunEnded, std::string> run_app(const Environment& env, const LogLine& log,
                                             vesk_platform::VolumeControl& control, const std::string& no_display) {
  auto end = RunEnd::create();
  if (!end) return std::unexpected("cannot wait for the end of the run: " + end.error());

  auto steps = run_startup_steps(env, log, control);
  if (!steps) {
    hand_over_to_running(false, log);
    return RunEnded::HandedOver;
  }
  StartupState& state = *steps;
  log(no_display_line(no_display));
  auto shared = std::make_shared<murmel_app::state::SharedUiState>(initial_ui_state(state));
  // Kept for the whole run. A headless run presents no frame, so it calls neither the launch nor
  // the exit hook: a trial start could never be confirmed, and its third start would roll back.
  const auto updates = setup_updates(log);

  auto [service_sender, inbox] = murmel_app::service_inbox();
  // The sender the system's quit request goes through.
  const murmel_app::ServiceSender quit_sender = service_sender;
  auto finished = std::make_shared<ServiceFinished>();

  auto started = start_worker_threads(service_start(state, shared, std::move(inbox), std::move(service_sender),
                                                    std::make_shared<HeadlessHostControl>(*end), finished,
                                                    UpdateClientAccessor(updates)),
                                      log);
  if (!started) return std::unexpected(started.error());

  log(kHowToQuitLine);
  if ((*end)->wait() == RunEnd::Reason::SystemQuit) quit_requested_by_system(quit_sender, *finished, log);
  // A service that did not stop in time still writes to the folder while the process ends.
  if (state.folder_lock) std::move(*state.folder_lock).keep_until_exit();
  return RunEnded::Ran;
}

std::expected<RunEnded, std::string> run_windowed_app(const Environment& env, const LogLine& log,
                                                      vesk_platform::VolumeControl& control,
                                                      std::shared_ptr<const vesk_app::WindowedHost> host) {
  auto steps = run_startup_steps(env, log, control);
  if (!steps) {
    hand_over_to_running(true, log);
    return RunEnded::HandedOver;
  }
  StartupState& state = *steps;
  auto shared = std::make_shared<murmel_app::state::SharedUiState>(initial_ui_state(state));
  // A window at rest would see a change of the state only at its next idle tick, up to a quarter
  // of a second later: every change wakes the loop at once.
  shared->set_change_hook(vesk_ui::wake_host);

  // Step 7: the inbox, the views' handle with its callbacks over the sink, the launch description.
  auto [service_sender, inbox] = murmel_app::service_inbox();
  const vesk_app::AppEventSink sink = vesk_app::new_app_event_sink();
  const murmel_app::UiHandle views{service_sender, shared, {}, {}, {}};
  install_sink_callbacks(views, sink);
  // From here a later start on this data folder shows this run's main window, the way the tray's
  // open does, instead of running beside it. Without the name such a start ends with the reason.
  const auto window_name = MainWindowBusName::start([views] { views.show_main_window(); });
  if (!window_name) log("startup: later starts cannot show this window: " + window_name.error());
  // The handler's state lives with its closure; the host calls it on the main thread only.
  auto events = std::make_shared<HostEventState>();
  events->handle = views;
  events->system = views;
  events->sink = sink;
  // Step 8: with a client, its extension follows the loop and its adapter the lifecycle; without
  // one, the service's accessor and holds are inert and the log says why.
  const auto updates = setup_updates(log);
  const UpdateRunParts update_parts = update_run_parts(updates, log);
  auto handle_event = std::make_shared<const std::function<void(const vesk_app::AppEvent&)>>(
      [events, log](const vesk_app::AppEvent& event) {
        host_event_handler(*events, event, log);
      });

  // Step 9's snapshot: the menu-bar item, the menu bar and the handler are built from it with the
  // rest of the description.
  const murmel_app::state::UiState first = shared->snapshot();
  vesk_app::LaunchSpec spec = application_launch_spec(LaunchInputs{&first, state.first_run, sink, handle_event, views});
  log("startup: menu-bar item requested");
  auto finished = std::make_shared<ServiceFinished>();
  events->finished = finished;

  if (update_parts.extension) spec.extension_hooks.push_back(update_parts.extension);
  // Checked before any thread starts, so that a refused description returns with none running.
  const auto validated = vesk_app::validate_launch_spec(spec);
  if (const auto* invalid = std::get_if<vesk_app::LaunchSpecError>(&validated)) {
    return std::unexpected(vesk_app::launch_spec_error_text(*invalid));
  }

  // Step 10: the tray follows the shared state; without the thread it keeps its first rows.
  (void)vesk::spawn_named(
      "murmel-tray", [shared, sink] { murmel_app::ui::tray::tray_status_thread(shared, sink); },
      vesk::kDefaultThreadStack);

  // Steps 11 and 12.
  auto started = start_worker_threads(service_start(state, shared, std::move(inbox), std::move(service_sender),
                                                    std::make_shared<SinkHostControl>(sink), finished,
                                                    UpdateClientAccessor(updates)),
                                      log);
  if (!started) return std::unexpected(started.error());
  log(kHowToQuitLine);

  // Step 13.
  log("startup: opening windows");
  // The main window's tree is its own hosted world, mounted by its root view.
  vesk_app::ProductRoot root =
      vesk_app::product_root_with_element(vesk_app::product_root_new(spec.app_name), main_window_root_view(views));
  std::vector<std::shared_ptr<vesk_app::LifecycleHook>> lifecycle;
  if (update_parts.adapter) lifecycle.push_back(update_parts.adapter);
  root.launch =
      std::make_shared<const vesk_app::WindowLaunch>(vesk_app::window_launch_from(spec, std::move(lifecycle)));
  const vesk_app::ExtensionHandles handles{sink, root.control, launch_time_ns(std::chrono::system_clock::now())};
  vesk_app::call_launch_hooks(spec.extension_hooks, handles);
  vesk_app::install_windowed_host(std::move(host));
  const auto ran = vesk_app::run_app_entry(std::move(root), spec.config);
  vesk_app::install_windowed_host(nullptr);
  if (!ran) return std::unexpected(vesk_app::run_error_text(ran.error()));

  // The update's exit hook may install a release and start it, and that start takes the lock in
  // its turn: the folder is let go first once the service is done with it (a service still
  // running keeps it locked until the process ends).
  if (state.folder_lock) {
    if (finished->finished()) {
      state.folder_lock.reset();
    } else {
      std::move(*state.folder_lock).keep_until_exit();
    }
  }
  // Step 14; the description, the sink and the shared state are let go on return.
  vesk_app::call_exit_hooks(spec.extension_hooks, *ran);
  return RunEnded::Ran;
}

}  // namespace murmel_main
