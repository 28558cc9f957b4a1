#pragma once
// The dictation service's record and its start: everything the service owns, built in a fixed
// order on the service thread, and the engine build that start-up and later changes repeat.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/service/host_control.h"
#include "app/service/keyboard/shortcut_session.h"
#include "app/service/keyboard_session.h"
#include "app/service/live_recording.h"
#include "app/service/microphone_owner.h"
#include "app/service/service_event.h"
#include "app/service/service_ports.h"
#include "app/sounds/sound_player.h"
#include "app/state/shared_ui_state.h"
#include "core/account/account_client.h"
#include "core/dictation/engine_event.h"
#include "core/engine/delivery.h"
#include "core/engine/engine.h"
#include "core/history/journal.h"
#include "core/learn/pending_learn.h"
#include "core/speech/token_cell.h"
#include "framework/base/clock.h"
#include "framework/platform/audio_ducker.h"
#include "framework/runtime/runtime.h"

namespace murmel_app {

// The engine runtime's settings: two workers named "murmel-engine" and at most 512 threads for
// blocking work beyond them; no variable changes them.
vesk_runtime::RuntimeConfig engine_runtime_config();

inline constexpr std::chrono::milliseconds ATTACHED_PRE_ROLL{300};
inline constexpr std::chrono::seconds PERMISSION_POLL_DELAY{1};
inline constexpr std::string_view SIGN_IN_TO_DICTATE = "Sign in to start dictating";
inline constexpr std::string_view SIMPLER_SPEECH_MODE = "running a simpler speech mode: sign in for the full one";

// What the engine's events become on the way to the service's inbox; nothing drops an event.
using EngineEventRelay = std::function<std::optional<EngineUpdate>(murmel::EngineEvent)>;
// The one routing table from the engine's events to the service's updates; every kind has one.
std::optional<EngineUpdate> relay_engine_event(murmel::EngineEvent event);

// The label of a new engine: wall-clock nanoseconds since the epoch (0 before it) then the process
// id, both lowercase hex without leading zeros or separator.
std::string engine_label(std::chrono::system_clock::time_point now, std::uint64_t pid);

struct DictationService {
  // The runtime is shut down first, so that no engine or account task runs against members
  // already released; the rest then goes in reverse order of declaration.
  ~DictationService();

  std::optional<vesk_runtime::Runtime> runtime;
  murmel::Settings settings;
  std::filesystem::path settings_path;
  // Start-up could neither read `settings_path` nor move it aside: the first save copies it aside.
  bool unreadable_settings_in_place = false;
  std::shared_ptr<murmel::Journal> journal;
  std::shared_ptr<murmel::Engine> engine;
  std::uint8_t engine_state = 0;  // 2 built; otherwise why not (0: waiting for sign-in)
  std::shared_ptr<murmel::PlatformInsertionPort> insertion_port;
  std::shared_ptr<murmel::PlatformClipboardPort> clipboard;
  std::shared_ptr<vesk_platform::TextInserter> inserter;
  // Held for every use of the inserter: the engine's insertions through `insertion_port` and the
  // service's own reads of the selection, the focus and the field.
  std::shared_ptr<std::mutex> inserter_lock = std::make_shared<std::mutex>();
  MicrophoneOwner microphone;
  std::unique_ptr<vesk_platform::AudioDucker> ducker;  // null: other audio is never lowered
  std::unique_ptr<SoundPlayer> sounds = std::make_unique<SilentSoundPlayer>();

  // The dictation in progress and the keyboard client's session.
  std::optional<LiveRecording> recording;
  std::optional<KeyboardSession> keyboard;
  bool active = false;
  std::optional<std::int64_t> current_utterance;
  // The dictation whose audio ended early because the microphone was lost; its finished line says so.
  std::optional<std::int64_t> cut_short_utterance;
  std::optional<std::string> target_app;  // focused when the current dictation started
  ShortcutSession shortcut_session;
  std::size_t translate_index = 0;
  std::vector<std::uint8_t> asked_permissions;
  std::vector<SpeechServiceKind> notified_services;
  std::optional<murmel::PendingLearn> learn_candidate;
  std::unique_ptr<ActivityToken> activity_token;

  // Timed duties of the loop, on `clock`'s monotonic time.
  std::optional<std::chrono::steady_clock::time_point> overlay_clear_at;
  std::optional<std::chrono::steady_clock::time_point> overlay_hide_at;
  std::optional<std::chrono::steady_clock::time_point> sound_stop_at;
  std::optional<std::chrono::steady_clock::time_point> mic_test_until;

  // Account tasks. `account_generation` moves at every sign-in and sign-out; a result of an
  // older generation is dropped.
  std::uint64_t sign_in_attempt = 0;
  std::uint64_t account_generation = 0;
  std::optional<vesk_runtime::JoinHandle<void>> sign_in_task;
  bool password_sign_in = false;
  std::optional<std::string> pending_sign_in_url;
  bool refresh_in_flight = false;
  std::optional<std::chrono::steady_clock::time_point> account_info_at;
  std::shared_ptr<const murmel::OAuthClient> oauth_client;
  std::shared_ptr<const murmel::AccountApi> account_api;
  murmel::SharedTokenCell token = murmel::make_token_cell();
  bool signed_in = false;
  std::optional<std::chrono::steady_clock::time_point> token_refresh_at;
  std::optional<std::chrono::steady_clock::time_point> permission_check_at;
  std::string api_base_url;
  std::unique_ptr<vesk_platform::LoginItem> login_item;
  std::optional<KeyStore> keys;
  std::unique_ptr<vesk_platform::PermissionProbes> permissions;
  std::unique_ptr<UrlOpener> opener;
  SpeechServiceFactory speech_services;
  std::shared_ptr<HostActivity> activity;
  std::shared_ptr<HostControl> host;
  std::shared_ptr<state::SharedUiState> shared;
  ServiceSender inbox;
  ShortcutSender shortcuts;
  EngineEventRelay relay = relay_engine_event;
  std::function<void(std::string_view)> log;
  std::shared_ptr<const vesk::Clock> clock = vesk::system_clock();
  // The short waits of the drains; tests pass one that moves their clock instead.
  std::function<void(std::chrono::milliseconds)> sleep;
};

// The service's monotonic time, as its clock reads it.
inline std::chrono::steady_clock::time_point now(const DictationService& service) { return service.clock->now(); }

struct ServiceStart {
  ServicePorts ports;
  ServicePaths paths;
  murmel::Settings settings;
  bool first_run = false;
  bool unreadable_settings_in_place = false;  // see DictationService
  std::shared_ptr<HostControl> host;
  std::shared_ptr<state::SharedUiState> shared;
  ServiceSender inbox;
  ShortcutSender shortcuts;
  std::function<void(std::string_view)> log;
  // Seams for tests; the defaults are the real ones.
  EngineEventRelay relay = relay_engine_event;
  std::shared_ptr<const vesk::Clock> clock = vesk::system_clock();
  std::function<void(std::chrono::milliseconds)> sleep;  // default: the thread sleeps
};

// Builds the service, or says in one line why it cannot run.
std::expected<std::unique_ptr<DictationService>, std::string> open_service(ServiceStart start);

// The launch-at-login status as the windows show it ("Disabled" for an unregistered item).
std::string login_item_text(vesk_platform::LoginItemStatus status);

// The history list (for the stored search text) and the statistics into the shared state.
void refresh_history(DictationService& service);

// The capture backend's input devices into the shared state (an empty list when listing fails);
// why listing failed, when it did.
std::optional<vesk_audio::CaptureError> refresh_microphone_list(DictationService& service);

// The start-up line of the permissions; with accessibility not granted it says how a Linux
// session turns it on.
std::string permissions_start_line(bool accessibility, bool input_monitoring);

// Builds the engine from the current settings and sign-in, installs it and tells the user whether
// dictation can start; without speech services the service runs on without an engine.
void rebuild_engine(DictationService& service);

}  // namespace murmel_app
