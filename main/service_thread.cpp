/*
 * Assembles the dictation service on its own thread and takes it down in a fixed order.
 * dictation_service_thread calls the ServicePlatform factories, fills a ServiceStart, opens the
 * service and stays in the loop until quit. Then the service is released, the host is told,
 * ServiceFinished is marked and the inbox closes. A service that does not open leaves a notice in
 * the shared UI state instead. ServiceFinished carries the end to other threads through a flag
 * under a mutex.
 */
#include "main/service_thread.h"

#include <utility>

#include <fmt/format.h>

#include "app/log/log_writer.h"
#include "app/secrets/load_secrets.h"
#include "app/service/service_endpoints.h"
#include "app/state/ui_changes.h"
#include "main/desktop_platform.h"
#include "main/permission_probe.h"
#include "main/startup.h"
#include "framework/audio/capture/pipeline/device_capture_backend.h"
#include "framework/audio/device/in_process_host.h"
#include "framework/platform/in_process_clipboard.h"
#include "framework/platform/in_process_inserter.h"
#include "framework/platform/linux/secret_service_store.h"

namespace murmel_main {

void ServiceFinished::mark() {
  {
    // Setting the flag under the mutex keeps a waiter from testing it, missing the change and then
    // sleeping through the notification. The block ends before notify_all, so a woken thread does
    // not run into a lock still held here.
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
}

bool ServiceFinished::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

void ServiceFinished::wait() const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return finished_; });
}

bool ServiceFinished::wait_for(std::chrono::nanoseconds limit) const {
  std::unique_lock lock(mutex_);
  // Returns the flag as it stands when the wait ends: true at once if mark came earlier, false if
  // the limit passes with the flag still unset.
  return changed_.wait_for(lock, limit, [&] { return finished_; });
}

ServicePlatform default_service_platform() { return desktop_service_platform(); }

ServicePlatform in_process_service_platform() {
  using vesk_platform::PermissionState;
  ServicePlatform platform;
  // The factory must be set, because the thread calls it unconditionally; its result is a null
  // pointer, which stands for no ducking.
  platform.ducker = [](const std::filesystem::path&) { return std::unique_ptr<vesk_platform::AudioDucker>(); };
  platform.sounds = [] { return std::unique_ptr<murmel_app::SoundPlayer>(); };
  // A host with no input devices until the desktop's sound server is put in.
  platform.capture = []() -> std::unique_ptr<vesk_audio::CaptureBackend> {
    return std::make_unique<vesk_audio::DeviceCaptureBackend>(std::make_shared<vesk_audio::InProcessHost>());
  };
  platform.inserter = [] { return std::make_shared<vesk_platform::InProcessTextInserter>(); };
  platform.clipboard = [] { return std::make_shared<vesk_platform::InProcessClipboard>(); };
  platform.login_item = [] { return std::make_unique<murmel_app::UnavailableLoginItem>(); };
  platform.secret_store = [] { return std::make_unique<vesk_platform::SecretServiceStore>(); };
  platform.permissions = [] {
    return std::make_unique<murmel_app::FixedPermissionProbes>(PermissionState::NotDetermined,
                                                               PermissionState::NotDetermined);
  };
  platform.opener = [] { return std::make_unique<murmel_app::RecordingOpener>(); };
  return platform;
}

void publish_start_failure(murmel_app::state::SharedUiState& shared, std::string_view message) {
  murmel_app::state::publish_leading_notice(shared, fmt::format("dictation is unavailable: {}", message));
}

void dictation_service_thread(ServiceThreadStart start) {
  const std::function<void(std::string_view)> log =
      start.log ? start.log : std::function<void(std::string_view)>(murmel_app::log_line);
  ServicePlatform& platform = start.platform;

  murmel_app::ServiceStart service;
  service.ports.login_item = platform.login_item();
  service.ports.capture = platform.capture();
  service.ports.inserter = platform.inserter();
  // The same file name that the start-up recovery reads, so what one run leaves ducked can be put
  // back by the next.
  service.ports.ducker = platform.ducker(start.data_folder / kAudioJournalName);
  service.ports.clipboard = platform.clipboard();
  service.ports.keys.emplace(murmel_app::load_secrets(platform.secret_store(), log));
  service.ports.sounds = platform.sounds();
  service.ports.permissions = std::make_unique<PermissionProbe>(platform.permissions(), log);
  service.ports.opener = platform.opener();
  service.ports.speech_services = platform.speech_services;
  service.ports.activity =
      std::make_shared<UpdateHoldingActivity>(murmel_app::ActivityCounter::create(), std::move(start.holds));
  const murmel_app::ServiceEndpoints endpoints = murmel_app::read_service_endpoints(log);
  service.ports.auth_base_url = endpoints.auth_base_url;
  service.ports.auth_client_id = endpoints.auth_client_id;
  service.ports.api_base_url = endpoints.api_base_url;
  service.paths = {start.data_folder / "settings.json", start.data_folder / "journal"};
  service.settings = std::move(start.settings);
  service.first_run = start.first_run;
  service.unreadable_settings_in_place = start.unreadable_settings_in_place;
  // Host and shared state are copied, not moved: the thread still needs them after open_service,
  // for service_ended and for the failure notice.
  service.host = start.host;
  service.shared = start.shared;
  service.inbox = std::move(start.sender);
  service.shortcuts = std::move(start.shortcuts);
  service.log = log;

  log("startup: dictation service starting");
  auto opened = murmel_app::open_service(std::move(service));
  if (!opened) {
    log(fmt::format("startup: dictation service failed: {}", opened.error()));
    // This path does not call service_ended: the host is not asked to exit, and the notice says
    // why dictation does not work.
    publish_start_failure(*start.shared, opened.error());
  } else {
    log("startup: dictation service running");
    start.loop(**opened, start.inbox);
    log("exit: quit requested");
    // The record goes before anyone hears that the service ended: the process may exit as soon as
    // it does, and letting go of the record is what stops the engine and the runtime, closes the
    // journal (leaving no log to replay) and hands the clipboard to a clipboard manager.
    opened->reset();
    start.host->service_ended();
  }
  // Comes after service_ended, so a main thread woken by the host's exit may still find the flag
  // unset and has to wait on it.
  start.finished->mark();
  // Closed last, so every later send to the inbox fails.
  { murmel_app::ServiceInbox closing = std::move(start.inbox); }
}

}  // namespace murmel_main
