#pragma once
// The body of the thread "murmel-service": it gathers what the dictation service works through,
// restores the account secret, reads the endpoints, opens the service and runs it until quit.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/secrets/key_store.h"
#include "app/service/dictation_service.h"
#include "app/service/host_control.h"
#include "app/service/service_event.h"
#include "app/service/service_loop.h"
#include "app/state/shared_ui_state.h"
#include "core/settings/settings.h"
#include "main/update_setup.h"

namespace murmel_main {

// Set once by the service thread, on both paths, after the service record has been let go; the
// quit sequence waits for it.
class ServiceFinished {
 public:
  void mark();
  bool finished() const;
  void wait() const;
  // Waits at most `limit`; whether the service had finished by then.
  bool wait_for(std::chrono::nanoseconds limit) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool finished_ = false;
};

// The platform objects the thread builds for the service, each a factory so a test can hand in
// its own.
struct ServicePlatform {
  std::function<std::unique_ptr<vesk_audio::CaptureBackend>()> capture;
  std::function<std::shared_ptr<vesk_platform::TextInserter>()> inserter;
  std::function<std::shared_ptr<vesk_platform::ClipboardAccess>()> clipboard;
  // For the journal of other applications' audio.
  std::function<std::unique_ptr<vesk_platform::AudioDucker>(const std::filesystem::path&)> ducker;
  std::function<std::unique_ptr<vesk_platform::LoginItem>()> login_item;
  std::function<std::unique_ptr<vesk_platform::SecretStore>()> secret_store;
  // What the system tells about permissions; the thread's permission probe reads through it.
  std::function<std::unique_ptr<vesk_platform::PermissionProbes>()> permissions;
  std::function<std::unique_ptr<murmel_app::UrlOpener>()> opener;
  std::function<std::unique_ptr<murmel_app::SoundPlayer>()> sounds;
  murmel_app::SpeechServiceFactory speech_services = murmel_app::make_speech_services;
};

// The desktop's own objects (desktop_platform.h).
ServicePlatform default_service_platform();
// Objects that live in the process: no microphone, nothing inserted or opened outside it, no
// ducking and no sound; the desktop's secret store. For tests of the thread itself.
ServicePlatform in_process_service_platform();

// The service loop until quit (`murmel_app::serve_until_quit` in every run; tests wrap it to look
// at the opened service first): it returns when the service has handled Quit.
using ServiceLoop = std::function<void(murmel_app::DictationService&, murmel_app::ServiceInbox&)>;

struct ServiceThreadStart {
  murmel::Settings settings;
  std::shared_ptr<murmel_app::state::SharedUiState> shared;
  murmel_app::ServiceInbox inbox;
  murmel_app::ServiceSender sender;
  murmel_app::ShortcutSender shortcuts;
  std::filesystem::path data_folder;
  std::shared_ptr<murmel_app::HostControl> host;
  std::shared_ptr<ServiceFinished> finished;
  bool first_run = false;
  bool unreadable_settings_in_place = false;  // start-up could not set the unreadable file aside
  ServicePlatform platform = default_service_platform();
  ServiceLoop loop = murmel_app::serve_until_quit;  // tests pass a loop of their own
  std::function<void(std::string_view)> log;  // empty: the application's log
  UpdateClientAccessor updates;               // the update client for its notices; inert without one
  // Held with the service's activity, so that no install is asked for while it works.
  vesk_update::UpdateHoldFactory holds = vesk_update::hold_updates(nullptr);
};

// "dictation is unavailable: <message>" at the front of the notices, the list not shortened, an
// older equal notice removed; the revision moves only when the notices changed.
void publish_start_failure(murmel_app::state::SharedUiState& shared, std::string_view message);

void dictation_service_thread(ServiceThreadStart start);

}  // namespace murmel_main
