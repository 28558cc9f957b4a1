/*
 * ServiceFixture::open fills a ServiceStart with scripted ports, hands it to open_service and
 * keeps the service it returns. The test then steers the ports through raw pointers and reads the
 * results from objects it shares with the service: the UI state, the host, the log and the
 * receiving ends of the channels. The raw pointers and the service are null until open has run.
 * Sleeping advances the manual clock, so waits in the service take no real time.
 */
#pragma once
// A service opened over in-process ports for the settings, learning and keyboard-session tests:
// a capture backend whose state the test sets, a login item that answers what it is told, a
// microphone permission the test can change, a speech service that answers at once, and a
// keyboard store in memory.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/service/dictation_service.h"
#include "app/service/tests/memory_keyboard_store.h"
#include "framework/platform/in_process_clipboard.h"
#include "framework/platform/in_process_inserter.h"
#include "framework/testing/line_recorder.h"
#include "framework/testing/scratch_dir.h"

namespace murmel_app::testing {

// A backend that only keeps the status the test gives it; starting makes it capture.
class ScriptedCapture final : public vesk_audio::CaptureBackend {
 public:
  // capture_status returns this as it stands, so a test can put the backend in a state without
  // going through start or stop.
  std::uint8_t status = vesk_audio::kStatusReady;
  // Counts capture_start calls over the backend's whole life; stopping and releasing do not reset
  // it.
  int starts = 0;

  std::expected<std::vector<vesk_audio::CaptureDeviceInfo>, vesk_audio::CaptureError> capture_list_devices()
      const override {
    // An empty list is a successful answer: no devices were found, but listing them did not fail.
    return std::vector<vesk_audio::CaptureDeviceInfo>{};
  }
  std::uint8_t capture_access_state() const override { return vesk_audio::kAccessGranted; }
  // Ignored: access stays granted whatever is set here.
  void capture_set_access_state(std::uint8_t) override {}
  std::expected<vesk_audio::PreparedCapture, vesk_audio::CaptureError> capture_prepare(
      const vesk_audio::CaptureConfig&) override {
    // Preparing also brings a released backend back from closed to ready.
    status = vesk_audio::kStatusReady;
    return vesk_audio::PreparedCapture{};
  }
  std::expected<std::uint32_t, vesk_audio::CaptureError> capture_start() override {
    ++starts;
    status = vesk_audio::kStatusCapturing;
    // The same number on each start, so it cannot tell two captures apart; use `starts` for that.
    return 1u;
  }
  void capture_stop() override { status = vesk_audio::kStatusReady; }
  void capture_release() override { status = vesk_audio::kStatusClosed; }
  std::uint8_t capture_status() const override { return status; }
  // There is never any audio, even while the status says capturing.
  std::optional<vesk_audio::CaptureChunk> capture_next_chunk() override { return std::nullopt; }
  vesk_audio::InputLevel capture_level() const override { return {}; }
  vesk_audio::CaptureCounters capture_counters() const override { return {}; }
  // The waker is dropped, so this backend never wakes whoever waits for a chunk.
  void capture_set_waker(std::optional<vesk::Waker>) override {}
};

class ScriptedLoginItem final : public vesk_platform::LoginItem {
 public:
  vesk_platform::LoginItemStatus status = vesk_platform::LoginItemStatus::NotRegistered;
  // The answer of the next set_login_item; none: it succeeds with `status`.
  std::optional<vesk_platform::PortError> failure;
  // The status a successful set_login_item moves to. Neither this nor `failure` is used up by a
  // call: both hold until the test changes them.
  std::optional<vesk_platform::LoginItemStatus> answer;

  vesk_platform::LoginItemStatus login_item_status() override { return status; }
  // The requested on or off value is ignored; the outcome comes only from `failure`, `answer` and
  // `status`.
  std::expected<vesk_platform::LoginItemStatus, vesk_platform::PortError> set_login_item(bool) override {
    // A failure wins over an answer and leaves the status alone. With status NotRegistered, answer
    // Enabled and a failure set, the call returns the error and the status stays NotRegistered.
    if (failure) return std::unexpected(*failure);
    if (answer) status = *answer;
    return status;
  }
};

class ScriptedPermissions final : public vesk_platform::PermissionProbes {
 public:
  vesk_platform::PermissionState microphone = vesk_platform::PermissionState::NotDetermined;
  vesk_platform::PermissionState accessibility() override { return vesk_platform::PermissionState::Granted; }
  vesk_platform::PermissionState input_monitoring() override { return vesk_platform::PermissionState::Granted; }
  std::optional<vesk_platform::PermissionState> media_authorization(vesk_platform::Permission permission) override {
    // Only the microphone has an answer here; for any other permission the result is empty, which
    // is different from denied.
    if (permission != vesk_platform::Permission::Microphone) return std::nullopt;
    return microphone;
  }
};

class EmptyTranscriber final : public murmel::FileTranscriber {
 public:
  std::string name() const override { return "test"; }
  void warm() override {}
  boost::asio::awaitable<std::expected<std::string, murmel::SpeechError>> transcribe(std::span<const std::int16_t>,
                                                                                    murmel::UtteranceContext,
                                                                                    std::chrono::nanoseconds) override {
    // Completes without suspending, whatever the audio or the time allowed. The empty text is a
    // success, not a SpeechError.
    co_return std::string();
  }
};

// Used by the service thread only, like the real store's handle.

inline KeyboardSession keyboard_session(std::shared_ptr<KeyboardStore> store, std::string base_id,
                                        std::string client_id) {
  KeyboardSession session;
  // The store is shared, so a test that keeps its own pointer can still look into it after the
  // session has taken this one.
  session.store = std::move(store);
  session.base_id = std::move(base_id);
  session.client_id = std::move(client_id);
  return session;
}

// A readable, not secure field of `app_id` holding `text`.
inline vesk_platform::SimulatedField focused_field(std::string app_id, std::string text) {
  vesk_platform::SimulatedField field;
  field.target.app_id = std::move(app_id);
  field.text = std::move(text);
  return field;
}

// Member order matters: members are destroyed in reverse, so the service, declared last, goes
// first, while the scratch folder, the clock and the channels it was given still exist.
struct ServiceFixture {
  vesk_testing::ScratchDir data{"murmel-settings"};
  std::shared_ptr<vesk::ManualClock> clock = std::make_shared<vesk::ManualClock>();
  std::shared_ptr<InProcessHostControl> host = std::make_shared<InProcessHostControl>(true);
  std::shared_ptr<state::SharedUiState> shared = std::make_shared<state::SharedUiState>();
  // The service gets a copy of the sender; the receiving end stays here, so the test decides when
  // events are taken out.
  std::pair<ServiceSender, ServiceInbox> inbox = service_inbox();
  std::pair<ShortcutSender, vesk::Receiver<murmel::Shortcuts>> shortcuts = vesk::unbounded_channel<murmel::Shortcuts>();
  std::shared_ptr<vesk_platform::InProcessTextInserter> inserter =
      std::make_shared<vesk_platform::InProcessTextInserter>();
  vesk_testing::LineRecorder log;
  // Owned by the service once open; the pointers stay valid as long as it lives.
  ScriptedCapture* capture = nullptr;
  ScriptedLoginItem* login_item = nullptr;
  ScriptedPermissions* permissions = nullptr;
  std::unique_ptr<DictationService> service;

  std::filesystem::path settings_path() const { return data.path() / "settings.json"; }

  // Pass `unreadable_in_place` as true to start as if the settings file could be neither read nor
  // moved aside. Any files the service should meet at start-up must be written before this call.
  DictationService& open(murmel::Settings settings = {}, bool unreadable_in_place = false) {
    ServiceStart start;
    start.ports.auth_base_url = "http://127.0.0.1:9";
    start.ports.auth_client_id = "identity_oauth_client_test";
    start.ports.api_base_url = "http://127.0.0.1:9";
    auto capture_port = std::make_unique<ScriptedCapture>();
    // Taken before the move, because the unique_ptr is null afterwards. The object itself stays
    // where it is, so the pointer remains good while the service owns it.
    capture = capture_port.get();
    start.ports.capture = std::move(capture_port);
    start.ports.inserter = inserter;
    start.ports.clipboard = std::make_shared<vesk_platform::InProcessClipboard>();
    auto login = std::make_unique<ScriptedLoginItem>();
    login_item = login.get();
    start.ports.login_item = std::move(login);
    start.ports.keys.emplace(nullptr, SecretMap{});
    auto probes = std::make_unique<ScriptedPermissions>();
    permissions = probes.get();
    start.ports.permissions = std::move(probes);
    // Ignores the settings and the access, and makes a new transcriber each time it is called.
    // Only final_text is filled in; the other speech services keep their defaults.
    start.ports.speech_services = [](const murmel::Settings&, const std::optional<ServiceAccess>&,
                                     const vesk_runtime::Handle&) {
      murmel::SpeechServices speech;
      speech.final_text = std::make_shared<EmptyTranscriber>();
      return std::optional<murmel::SpeechServices>(std::move(speech));
    };
    start.ports.activity = ActivityCounter::create();
    // Both paths lie in this fixture's scratch folder, so tests do not see each other's settings
    // or journal.
    start.paths = {settings_path(), data.path() / "journal"};
    start.settings = std::move(settings);
    start.unreadable_settings_in_place = unreadable_in_place;
    start.host = host;
    start.shared = shared;
    start.inbox = inbox.first;
    start.shortcuts = shortcuts.first;
    start.log = log.sink();
    start.clock = clock;
    // Captures `this`, so the fixture must stay at the same address for as long as the service may
    // sleep.
    start.sleep = [this](std::chrono::milliseconds d) { clock->advance(d); };
    auto opened = open_service(std::move(start));
    EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error());
    service = std::move(*opened);
    // What start-up sent the listener is not what a test looks at.
    while (shortcuts.second.try_recv()) {
    }
    // The reference is good until the fixture is destroyed or open is called again, which replaces
    // the service.
    return *service;
  }

  std::vector<std::string> notices() const { return shared->snapshot().notices; }
};

}  // namespace murmel_app::testing
