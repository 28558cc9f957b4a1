#include "app/service/dictation_service.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "app/service/log_names.h"
#include "app/service/settings_save.h"
#include "framework/base/overloaded.h"
#include "app/state/ui_changes.h"
#include "core/history/history_stats.h"
#include "framework/runtime/channel_async.h"

namespace murmel_app {
namespace {

using vesk::Overloaded;

// The journal folder and its missing parents, each owner-only like the data folder around it:
// it holds every dictation's text and recording.
std::expected<void, std::string> create_owner_only_folders(const std::filesystem::path& folder) {
  std::filesystem::path built;
  for (const auto& part : folder) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) == 0 || errno == EEXIST) {
      struct stat info {};
      if (::stat(built.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
      if (errno == EEXIST) errno = ENOTDIR;
    }
    return std::unexpected(std::string(std::strerror(errno)));
  }
  return {};
}

// Delivers the engine's events to the inbox in arrival order; ends when every engine sender is
// gone or the service no longer takes events.
boost::asio::awaitable<void> relay_engine_events(murmel::EngineEventReceiver events, ServiceSender inbox,
                                                 EngineEventRelay relay) {
  for (;;) {
    std::optional<murmel::EngineEvent> event = co_await vesk_runtime::recv(events);
    if (!event) co_return;
    std::optional<EngineUpdate> update = relay(std::move(*event));
    if (!update) continue;
    const bool taken = inbox.send(ServiceEvent{ServiceEvent::EngineReport{std::move(*update)}});
    if (!taken) co_return;
  }
}

void publish_engine_status(state::SharedUiState& shared, std::optional<std::string> text) {
  shared.publish([&](state::UiState& state) { state.blocked = std::move(text); });
}

}  // namespace

std::string login_item_text(vesk_platform::LoginItemStatus status) {
  // The windows show "Disabled" for an application that is not registered.
  if (status == vesk_platform::LoginItemStatus::NotRegistered) return "Disabled";
  return std::string(vesk_platform::to_string(status));
}

std::optional<vesk_audio::CaptureError> refresh_microphone_list(DictationService& service) {
  std::vector<vesk_audio::CaptureDeviceInfo> devices;
  std::optional<vesk_audio::CaptureError> failure;
  if (service.microphone.backend) {
    auto listed = service.microphone.backend->capture_list_devices();
    if (listed) {
      devices = std::move(*listed);
    } else {
      failure = std::move(listed.error());
    }
  }
  state::set_microphone_list(*service.shared, std::move(devices));
  return failure;
}

std::string permissions_start_line(bool accessibility, bool input_monitoring) {
  std::string line = fmt::format("startup: accessibility granted: {}, input monitoring granted: {}", accessibility,
                                 input_monitoring);
  // Without accessibility no text goes into a field: every dictation stays on the clipboard.
  if (!accessibility) {
    line += " (turn accessibility on with `gsettings set org.gnome.desktop.interface toolkit-accessibility true`, "
            "or set IsEnabled of org.a11y.Status on the AT-SPI bus)";
  }
  return line;
}

void refresh_history(DictationService& service) {
  const std::string query = service.shared->snapshot().history_query;
  const murmel::HistoryStats stats = murmel::history_stats(*service.journal, query, std::chrono::system_clock::now());
  service.shared->publish([&](state::UiState& state) {
    murmel::Insights insights;
    insights.all_time() = state.totals;
    insights.weekly() = state.week;
    if (murmel::apply_history_stats(stats, state.history, insights)) {
      state.totals = insights.all_time();
      state.week = insights.weekly();
    }
  });
}

namespace {

using RecoveredRows = std::expected<std::vector<std::int64_t>, murmel::JournalError>;

// With an engine the notice takes the engine's own way to the inbox; a start without one (no
// sign-in yet) still tells the user, through the same relay.
void report_recovered_rows(DictationService& service, RecoveredRows ids) {
  if (!ids) {
    state::push_notice(*service.shared, fmt::format("history could not be checked: {}", murmel::to_string(ids.error())));
    return;
  }
  if (ids->empty()) return;
  murmel::EngineEvent found{murmel::EngineNotice{murmel::EngineNotice::InterruptedFound{std::move(*ids)}}};
  if (service.engine) {
    service.engine->events.send(std::move(found));
    return;
  }
  std::optional<EngineUpdate> update = service.relay(std::move(found));
  if (update) (void)service.inbox.send(ServiceEvent{ServiceEvent::EngineReport{std::move(*update)}});
}

}  // namespace

vesk_runtime::RuntimeConfig engine_runtime_config() {
  return vesk_runtime::RuntimeConfig{.worker_threads = 2, .thread_name = "murmel-engine", .max_blocking_threads = 512};
}

std::optional<EngineUpdate> relay_engine_event(murmel::EngineEvent event) {
  using E = murmel::EngineEvent;
  using In = murmel::EngineNotice;
  using Out = EngineNotice;
  // Every kind the engine reports has its update; nothing is dropped on the way.
  const auto notice = [](In notice) -> EngineUpdate {
    return std::visit(
        Overloaded{
            [](In::InterruptedFound& n) { return EngineUpdate{Out{Out::Unfinished{n.ids.size()}}}; },
            [](In::InsertedViaClipboard& n) { return EngineUpdate{Out{Out::OnClipboard{murmel::to_string(n.error)}}}; },
            [](In::Problem& n) { return EngineUpdate{Out{Out::KeptInHistory{std::move(n.text)}}}; },
            [](In::CleanupFellBack& n) {
              return EngineUpdate{Out{Out::WithoutCleanup{std::string(log_name(n.cleaned_by))}}};
            },
            [](In::PreviewUsed& n) { return EngineUpdate{Out{Out::LiveTextUsed{std::move(n.error)}}}; },
            [](In::FallbackUsed& n) {
              std::string code;
              if (const auto* reported = std::get_if<murmel::SpeechError::Reported>(&n.error.kind)) code = reported->code;
              return EngineUpdate{Out{Out::Fallback{std::move(code), std::move(n.error)}}};
            },
            [](In::ServiceCoolingDown& n) {
              const SpeechServiceKind kind =
                  n.slot == murmel::ServiceSlot::Final ? SpeechServiceKind::Accurate : SpeechServiceKind::Backup;
              return EngineUpdate{Out{Out::ServiceUnavailable{kind, std::move(n.service)}}};
            },
            [](In::HistorySetAside& n) { return EngineUpdate{Out{Out::HistoryReplaced{std::move(n.text)}}}; },
        },
        notice.kind);
  };
  return std::visit(
      Overloaded{
          [](E::Finished& f) {
            FinishedOutcome outcome{f.stage,  f.outcome, std::move(f.text), std::move(f.error),
                                    f.timings.release_to_final_ms, f.timings.total_ms};
            return EngineUpdate{EngineUpdate::Finished{f.id, std::move(outcome)}};
          },
          [](E::StageChanged& s) { return EngineUpdate{EngineUpdate::State{s.id, s.phase}}; },
          [](E::PartialChanged& p) { return EngineUpdate{EngineUpdate::LiveText{p.id, std::move(p.text)}}; },
          [&](E::Notice& n) { return notice(std::move(n)); },
      },
      event.kind);
}

std::string engine_label(std::chrono::system_clock::time_point now, std::uint64_t pid) {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  return fmt::format("{:x}{:x}", nanos < 0 ? 0 : static_cast<std::uint64_t>(nanos), pid);
}

DictationService::~DictationService() {
  // The service's hold on the engine goes before the runtime's shutdown: the engine's clients keep
  // I/O objects of the runtime (an idle speech connection), which must go while its context still
  // runs; a task that still holds the engine lets it go as it unwinds. Then the tasks are shut
  // down while everything else they may touch still exists, the members go in the order the
  // service releases them, and the runtime itself last.
  engine.reset();
  if (runtime) runtime->shutdown();
  // Nothing writes to the history any more. A dictation still on its way (the service stopped
  // before its final text came) is settled as the next start would settle it: until then History
  // would show it running, with no Retry.
  if (journal) {
    auto settled = murmel::recover_unfinished(*journal);
    if (settled && !settled->empty() && log) {
      log(fmt::format("quit: {} unfinished dictation(s) kept in History as interrupted", settled->size()));
    }
  }
  settings = {};
  settings_path.clear();
  journal.reset();
  insertion_port.reset();
  clipboard.reset();
  inserter.reset();
  recording.reset();
  keyboard.reset();
  activity_token.reset();
  microphone.backend.reset();
  ducker.reset();
  sounds.reset();
  login_item.reset();
  keys.reset();
  permissions.reset();
  opener.reset();
  speech_services = nullptr;
  oauth_client.reset();
  account_api.reset();
  host.reset();
  // The shared state outlives the service; the service's log may not.
  if (shared) shared->set_notice_log(nullptr);
  shared.reset();
  inbox = {};
  shortcuts = {};
  runtime.reset();
}

void rebuild_engine(DictationService& service) {
  std::optional<ServiceAccess> access;
  if (service.signed_in) access = ServiceAccess{service.api_base_url, service.token};
  std::optional<murmel::SpeechServices> services =
      service.speech_services(service.settings, access, service.runtime->handle());
  if (!services) {
    service.log("engine: waiting for sign-in");
    service.engine.reset();
    service.engine_state = 0;
    publish_engine_status(*service.shared, std::string(SIGN_IN_TO_DICTATE));
    return;
  }
  if (std::find(services->problems.begin(), services->problems.end(), 0) != services->problems.end()) {
    state::push_notice(*service.shared, std::string(SIMPLER_SPEECH_MODE));
  }
  auto [events, receiver] = murmel::engine_event_channel();
  service.runtime->spawn(relay_engine_events(std::move(receiver), service.inbox, service.relay));
  murmel::EngineParts parts;
  parts.settings = service.settings;
  parts.journal = service.journal;
  parts.services = std::move(*services);
  parts.inserter = service.insertion_port;
  parts.clipboard = service.clipboard;
  parts.events = std::move(events);
  parts.headless = !service.host->attached();
  parts.runtime = service.runtime->handle();
  std::shared_ptr<murmel::Engine> built = murmel::build_engine(std::move(parts));
  service.engine = std::move(built);
  service.engine_state = 2;
  publish_engine_status(*service.shared, std::nullopt);
}

std::expected<std::unique_ptr<DictationService>, std::string> open_service(ServiceStart start) {
  auto service = std::make_unique<DictationService>();
  service->log = start.log ? std::move(start.log) : [](std::string_view) {};
  auto runtime = vesk_runtime::Runtime::start(engine_runtime_config());
  if (!runtime) return std::unexpected(fmt::format("cannot start the engine runtime: {}", runtime.error()));
  service->runtime.emplace(std::move(*runtime));

  const std::filesystem::path& folder = start.paths.journal_folder;
  if (auto created = create_owner_only_folders(folder); !created) {
    return std::unexpected(fmt::format("cannot create {}: {}", folder.string(), created.error()));
  }
  auto journal = murmel::open_journal(folder, start.clock);
  if (!journal) return std::unexpected(murmel::to_string(journal.error()));
  service->journal = std::move(*journal);
  // Rows a run that ended badly left unfinished are settled before anything else writes to the
  // journal, engine or not: until then History shows them still running, with no retry.
  RecoveredRows recovered = murmel::recover_unfinished(*service->journal);

  const auto now = start.clock->now();
  service->microphone.last_use = now;
  service->microphone.backend = std::move(start.ports.capture);
  service->microphone.pre_roll = start.host->attached() ? ATTACHED_PRE_ROLL : std::chrono::milliseconds{0};

  service->inserter = start.ports.inserter;
  service->insertion_port = std::make_shared<murmel::PlatformInsertionPort>(start.ports.inserter, service->inserter_lock);
  service->ducker = std::move(start.ports.ducker);
  if (start.ports.sounds) service->sounds = std::move(start.ports.sounds);
  service->clipboard = std::make_shared<murmel::PlatformClipboardPort>(start.ports.clipboard);

  // A client that cannot be built leaves its record absent for the run; nothing is reported.
  if (auto http = murmel::build_account_http_client(service->runtime->handle())) {
    service->oauth_client = std::make_shared<const murmel::OAuthClient>(
        murmel::make_oauth_client(start.ports.auth_base_url, start.ports.auth_client_id, *http));
  }
  if (auto http = murmel::build_account_http_client(service->runtime->handle())) {
    service->account_api =
        std::make_shared<const murmel::AccountApi>(murmel::make_account_api(start.ports.api_base_url, *http));
  }

  service->settings = std::move(start.settings);
  service->settings_path = std::move(start.paths.settings_file);
  service->unreadable_settings_in_place = start.unreadable_settings_in_place;
  service->api_base_url = murmel::without_trailing_slashes(start.ports.api_base_url);
  service->login_item = std::move(start.ports.login_item);
  service->keys = std::move(start.ports.keys);
  service->permissions = std::move(start.ports.permissions);
  service->opener = std::move(start.ports.opener);
  service->speech_services = std::move(start.ports.speech_services);
  service->activity = std::move(start.ports.activity);
  service->host = std::move(start.host);
  service->shared = std::move(start.shared);
  service->shared->set_notice_log(service->log);
  service->inbox = std::move(start.inbox);
  service->shortcuts = std::move(start.shortcuts);
  service->relay = std::move(start.relay);
  service->clock = start.clock;
  service->sleep = start.sleep ? std::move(start.sleep) : [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };

  // A stored sign-in is refreshed on the loop's first pass, before the bearer token is needed.
  if (service->keys && service->keys->get(SecretKind::AccountRefresh)) service->token_refresh_at = now;

  rebuild_engine(*service);
  report_recovered_rows(*service, std::move(recovered));

  using vesk_platform::PermissionState;
  const bool accessibility = service->permissions->accessibility() == PermissionState::Granted;
  const bool input_monitoring = service->permissions->input_monitoring() == PermissionState::Granted;
  service->log(permissions_start_line(accessibility, input_monitoring));
  if (service->host->attached() && (!accessibility || !input_monitoring)) {
    service->permission_check_at = now + PERMISSION_POLL_DELAY;
  }

  const LoginItemAnswer login = start_login_item(*service, start.first_run);
  const murmel::Settings copy = service->settings;
  const std::string login_item = login_item_text(login.status);
  service->shared->publish([&](state::UiState& state) {
    state.settings = copy;
    state.welcome = start.first_run;
    state.permissions.accessibility = accessibility;
    state.permissions.input_monitoring = input_monitoring;
    state.login_item = login_item;
    state.login_item_problem = login.problem;
    ++state.login_item_answers;
  });
  // Said once at start; a later dictation that cannot open the microphone shows its own notice.
  if (auto unlisted = refresh_microphone_list(*service)) {
    service->log(fmt::format("microphone: {}", vesk_audio::to_string(*unlisted)));
  }
  refresh_history(*service);
  const bool stored = service->keys && service->keys->has_store();
  service->shared->publish([&](state::UiState& state) { state.stored_credential = stored; });

  // A listener that is gone drops the copy; nothing to report.
  (void)service->shortcuts.send(service->settings.shortcuts);
  if (start.first_run) service->host->open_main_window();
  return service;
}

}  // namespace murmel_app
