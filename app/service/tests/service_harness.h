#pragma once
// A dictation service over in-process ports, shared by the service's tests: a scratch folder, a
// manual clock, a host that records its calls, the shared UI state, the inbox and the shortcut
// channel, a log the test can read back, and the stand-ins the ports are scripted with. Each test
// file's harness builds its start with `in_process_start` and swaps in the ports it scripts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/secrets/keychain_item.h"
#include "app/service/account_events.h"
#include "app/service/dictation_service.h"
#include "app/service/tests/memory_keyboard_store.h"
#include "app/service/tests/scripted_capture.h"
#include "app/state/ui_changes.h"
#include "core/account/tests/account_test_support.h"
#include "core/speech/file_transcriber.h"
#include "framework/loopback/http_server.h"
#include "framework/platform/in_process_clipboard.h"
#include "framework/platform/in_process_inserter.h"
#include "framework/platform/in_process_secret_store.h"
#include "framework/platform/system_opener.h"
#include "framework/testing/line_recorder.h"
#include "framework/testing/scratch_dir.h"

namespace murmel_app::testing {

using murmel::testing::json_reply;

// Nothing listens on port 9 of the loopback address: a service that tries it fails at once.
inline constexpr std::string_view kUnreachableServer = "http://127.0.0.1:9";

// Answers every transcription with `text` and keeps how many samples each call carried.
class AnsweringTranscriber final : public murmel::FileTranscriber {
 public:
  explicit AnsweringTranscriber(std::string text) : text_(std::move(text)) {}
  std::string name() const override { return "answering"; }
  void warm() override {}
  boost::asio::awaitable<std::expected<std::string, murmel::SpeechError>> transcribe(
      std::span<const std::int16_t> samples, murmel::UtteranceContext, std::chrono::nanoseconds) override {
    {
      std::lock_guard lock(mutex_);
      sample_counts_.push_back(samples.size());
    }
    co_return text_;
  }
  std::vector<std::size_t> sample_counts() const {
    std::lock_guard lock(mutex_);
    return sample_counts_;
  }

 private:
  std::string text_;
  mutable std::mutex mutex_;
  std::vector<std::size_t> sample_counts_;
};

class RecordedSounds final : public SoundPlayer {
 public:
  explicit RecordedSounds(std::shared_ptr<std::vector<std::uint8_t>> played) : played_(std::move(played)) {}
  void play_sound(std::uint8_t sound) override { played_->push_back(sound); }
  void release_idle_sounds() override {}

 private:
  std::shared_ptr<std::vector<std::uint8_t>> played_;
};

class ScriptedLoginItem final : public vesk_platform::LoginItem {
 public:
  vesk_platform::LoginItemStatus status = vesk_platform::LoginItemStatus::NotRegistered;
  // The answer of the next set_login_item; none: it succeeds with `status`.
  std::optional<vesk_platform::PortError> failure;
  std::optional<vesk_platform::LoginItemStatus> answer;

  vesk_platform::LoginItemStatus login_item_status() override { return status; }
  std::expected<vesk_platform::LoginItemStatus, vesk_platform::PortError> set_login_item(bool) override {
    if (failure) return std::unexpected(*failure);
    if (answer) status = *answer;
    return status;
  }
};

// The permission states the probes answer; the test may change them while the service runs.
struct SwitchablePermissions {
  std::atomic<vesk_platform::PermissionState> accessibility{vesk_platform::PermissionState::Granted};
  std::atomic<vesk_platform::PermissionState> input_monitoring{vesk_platform::PermissionState::Granted};
  // None: the system has no media authorisation to ask.
  std::atomic<std::optional<vesk_platform::PermissionState>> microphone{std::nullopt};
};

class SwitchableProbes final : public vesk_platform::PermissionProbes {
 public:
  explicit SwitchableProbes(std::shared_ptr<SwitchablePermissions> states) : states_(std::move(states)) {}
  vesk_platform::PermissionState accessibility() override { return states_->accessibility.load(); }
  vesk_platform::PermissionState input_monitoring() override { return states_->input_monitoring.load(); }
  std::optional<vesk_platform::PermissionState> media_authorization(vesk_platform::Permission permission) override {
    if (permission != vesk_platform::Permission::Microphone) return std::nullopt;
    return states_->microphone.load();
  }

 private:
  std::shared_ptr<SwitchablePermissions> states_;
};

// The test keeps a hold on the store the service's key store writes to.
class SharedSecretStore final : public vesk_platform::SecretStore {
 public:
  explicit SharedSecretStore(std::shared_ptr<vesk_platform::InProcessSecretStore> inner) : inner_(std::move(inner)) {}
  vesk_platform::SecretLoad load_secret(const vesk_platform::SecretKey& key) override { return inner_->load_secret(key); }
  vesk_platform::SecretStoreResult store_secret(const vesk_platform::SecretKey& key, std::string_view secret) override {
    return inner_->store_secret(key, secret);
  }
  vesk_platform::SecretDelete delete_secret(const vesk_platform::SecretKey& key) override {
    return inner_->delete_secret(key);
  }

 private:
  std::shared_ptr<vesk_platform::InProcessSecretStore> inner_;
};

// Refuses, with the desktop opener's own answer, every target that opener would refuse; records
// the others and starts nothing.
class DesktopRuleOpener final : public UrlOpener {
 public:
  explicit DesktopRuleOpener(std::shared_ptr<RecordingOpener> record) : record_(std::move(record)) {}
  std::expected<void, vesk_platform::PortError> open(std::string_view target) override {
    if (!vesk_platform::is_openable_link(target)) return vesk_platform::start_system_opener(target);
    return record_->open(target);
  }

 private:
  std::shared_ptr<RecordingOpener> record_;
};

// Answers "METHOD /path" (the query left aside) from a table the test may change at any time; anything else is 404.
class AccountPeer {
 public:
  AccountPeer() : state_(std::make_shared<State>()), server_(options(state_)) {}

  void answer(const std::string& method, const std::string& path, vesk_loopback::HttpReply reply) {
    std::lock_guard lock(state_->mutex);
    state_->replies[method + " " + path] = std::move(reply);
  }
  std::string base() const { return server_.url("/"); }
  std::vector<vesk_loopback::HttpRequestRecord> requests_to(const std::string& method, const std::string& path) const {
    std::vector<vesk_loopback::HttpRequestRecord> found;
    for (auto& request : server_.requests()) {
      if (request.method == method && path_of(request) == path) found.push_back(request);
    }
    return found;
  }
  // Waits until `count` requests of `method` to `path` have arrived; says whether they did.
  bool wait_for(const std::string& method, const std::string& path, std::size_t count) const {
    return server_.wait_until(
        [&](const std::vector<vesk_loopback::HttpRequestRecord>& requests, const auto&) {
          std::size_t seen = 0;
          for (auto& request : requests) seen += request.method == method && path_of(request) == path;
          return seen >= count;
        },
        std::chrono::seconds(30));
  }

 private:
  static std::string path_of(const vesk_loopback::HttpRequestRecord& request) {
    return request.target.substr(0, request.target.find('?'));
  }
  struct State {
    std::mutex mutex;
    std::map<std::string, vesk_loopback::HttpReply> replies;
  };
  static vesk_loopback::HttpServerOptions options(std::shared_ptr<State> state) {
    vesk_loopback::HttpServerOptions options;
    options.lifetime = std::chrono::minutes(5);
    options.handler = [state](const vesk_loopback::HttpRequestRecord& request) {
      std::lock_guard lock(state->mutex);
      auto found = state->replies.find(request.method + " " + path_of(request));
      return found == state->replies.end() ? json_reply(404, "{}") : found->second;
    };
    return options;
  }

  std::shared_ptr<State> state_;
  vesk_loopback::HttpServer server_;
};

inline const vesk_platform::SecretKey& refresh_item() {
  static const vesk_platform::SecretKey item = keychain_item(keychain_account(SecretKind::AccountRefresh));
  return item;
}

inline KeyboardSession keyboard_session(std::shared_ptr<KeyboardStore> store, std::string base_id,
                                        std::string client_id) {
  KeyboardSession session;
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

// What every service test opens its service with.
struct ServiceRig {
  explicit ServiceRig(std::string_view scratch_prefix) : data(scratch_prefix) {}

  vesk_testing::ScratchDir data;
  std::shared_ptr<vesk::ManualClock> clock = std::make_shared<vesk::ManualClock>();
  std::shared_ptr<InProcessHostControl> host = std::make_shared<InProcessHostControl>(true);
  std::shared_ptr<state::SharedUiState> shared = std::make_shared<state::SharedUiState>();
  std::pair<ServiceSender, ServiceInbox> inbox = service_inbox();
  std::pair<ShortcutSender, vesk::Receiver<murmel::Shortcuts>> shortcuts = vesk::unbounded_channel<murmel::Shortcuts>();
  std::shared_ptr<vesk_platform::InProcessTextInserter> inserter =
      std::make_shared<vesk_platform::InProcessTextInserter>();
  std::shared_ptr<vesk_platform::InProcessClipboard> clipboard = std::make_shared<vesk_platform::InProcessClipboard>();
  std::shared_ptr<SwitchablePermissions> permissions = std::make_shared<SwitchablePermissions>();
  vesk_testing::LineRecorder log;
  int sleeps = 0;  // pauses the service took, when they move the clock

  std::filesystem::path settings_path() const { return data.path() / "settings.json"; }
  std::filesystem::path journal_folder() const { return data.path() / "journal"; }
  state::UiState ui() const { return shared->snapshot(); }
  std::vector<std::string> notices() const { return shared->snapshot().notices; }

  // A start whose account service and product API are at `server`, with no capture, no secret
  // store, no login item, and speech services that need nothing; a test replaces what it scripts.
  ServiceStart in_process_start(std::string_view server = kUnreachableServer) {
    ServiceStart start;
    start.ports.auth_base_url = std::string(server);
    start.ports.auth_client_id = "identity_oauth_client_test";
    start.ports.api_base_url = std::string(server);
    start.ports.inserter = inserter;
    start.ports.clipboard = clipboard;
    start.ports.login_item = std::make_unique<UnavailableLoginItem>();
    start.ports.keys.emplace(nullptr, SecretMap{});
    start.ports.permissions = std::make_unique<SwitchableProbes>(permissions);
    start.ports.speech_services = [](const murmel::Settings&, const std::optional<ServiceAccess>&,
                                     const vesk_runtime::Handle&) {
      return std::optional<murmel::SpeechServices>(murmel::SpeechServices{});
    };
    start.ports.activity = ActivityCounter::create();
    start.paths = {settings_path(), journal_folder()};
    start.host = host;
    start.shared = shared;
    start.inbox = inbox.first;
    start.shortcuts = shortcuts.first;
    start.log = log.sink();
    start.clock = clock;
    return start;
  }

  // The service's pauses move the manual clock instead of the thread sleeping; `sleeps` counts them.
  void pauses_move_clock(ServiceStart& start) {
    start.sleep = [this](std::chrono::milliseconds pause) {
      ++sleeps;
      clock->advance(pause);
    };
  }

  long host_calls(const HostCall& call) const {
    const auto calls = host->calls();
    return std::count(calls.begin(), calls.end(), call);
  }
};

// The recording and dispatch tests' service: a scripted microphone, an in-memory field, a
// transcriber that answers at once, drains' pauses moving the clock, and sounds the test reads back.
struct ServiceHarness : ServiceRig {
  ServiceHarness() : ServiceRig("murmel-dispatch") {}

  bool attached = true;
  std::shared_ptr<AnsweringTranscriber> transcriber = std::make_shared<AnsweringTranscriber>("hello world");
  bool with_speech = true;
  std::shared_ptr<std::vector<std::uint8_t>> sounds = std::make_shared<std::vector<std::uint8_t>>();
  ScriptedCapture* capture = nullptr;  // owned by the service
  RecordingOpener* opener = nullptr;    // owned by the service
  std::unique_ptr<DictationService> service;

  DictationService& open() {
    host = std::make_shared<InProcessHostControl>(attached);
    ServiceStart start = in_process_start();
    start.ports.auth_client_id = "client";
    auto backend = std::make_unique<ScriptedCapture>();
    capture = backend.get();
    start.ports.capture = std::move(backend);
    start.ports.speech_services = [this](const murmel::Settings&, const std::optional<ServiceAccess>&,
                                         const vesk_runtime::Handle&) -> std::optional<murmel::SpeechServices> {
      if (!with_speech) return std::nullopt;
      murmel::SpeechServices services;
      services.final_text = transcriber;
      return services;
    };
    auto links = std::make_unique<RecordingOpener>();
    opener = links.get();
    start.ports.opener = std::move(links);
    start.ports.sounds = std::make_unique<RecordedSounds>(sounds);
    start.settings.speech.mode = murmel::SegmentMode::Single;
    pauses_move_clock(start);
    auto opened = open_service(std::move(start));
    EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error());
    service = std::move(*opened);
    return *service;
  }

  // The next engine report the relay delivered, waiting for it as long as it takes.
  EngineUpdate next_report() {
    for (;;) {
      auto event = inbox.second.recv();
      EXPECT_TRUE(event.has_value());
      if (!event) return EngineUpdate{EngineUpdate::State{}};
      if (auto* report = std::get_if<ServiceEvent::EngineReport>(&event->kind)) return std::move(report->update);
    }
  }
  // Waits for the report that finishes an utterance; the others go by.
  EngineUpdate::Finished next_finished() {
    for (;;) {
      EngineUpdate update = next_report();
      if (auto* finished = std::get_if<EngineUpdate::Finished>(&update.kind)) return std::move(*finished);
    }
  }
};

// The settings, learning and keyboard-session tests' service: a microphone whose state the test
// sets, a login item that answers what it is told, a microphone permission the test can change and
// a speech service that answers at once.
struct ServiceFixture : ServiceRig {
  ServiceFixture() : ServiceRig("murmel-settings") {
    permissions->microphone = vesk_platform::PermissionState::NotDetermined;
  }

  // Owned by the service once open; the pointers stay valid as long as it lives.
  ScriptedCapture* capture = nullptr;
  ScriptedLoginItem* login_item = nullptr;
  // Sets the login item up before the service first reads it.
  std::function<void(ScriptedLoginItem&)> login_item_setup;
  std::unique_ptr<DictationService> service;

  DictationService& open(murmel::Settings settings = {}, bool unreadable_in_place = false, bool first_run = false) {
    ServiceStart start = in_process_start();
    // A microphone ready to start, whose stop ends nothing the service must drain.
    auto capture_port = std::make_unique<ScriptedCapture>();
    capture_port->access = vesk_audio::kAccessGranted;
    capture_port->ends_sessions = false;
    capture_port->set_status(vesk_audio::kStatusReady);
    capture = capture_port.get();
    start.ports.capture = std::move(capture_port);
    auto login = std::make_unique<ScriptedLoginItem>();
    login_item = login.get();
    if (login_item_setup) login_item_setup(*login);
    start.ports.login_item = std::move(login);
    start.ports.speech_services = [](const murmel::Settings&, const std::optional<ServiceAccess>&,
                                     const vesk_runtime::Handle&) {
      murmel::SpeechServices speech;
      speech.final_text = std::make_shared<AnsweringTranscriber>("");
      return std::optional<murmel::SpeechServices>(std::move(speech));
    };
    start.settings = std::move(settings);
    start.unreadable_settings_in_place = unreadable_in_place;
    start.first_run = first_run;
    pauses_move_clock(start);
    auto opened = open_service(std::move(start));
    EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error());
    service = std::move(*opened);
    // What start-up sent the listener is not what a test looks at.
    while (shortcuts.second.try_recv()) {
    }
    return *service;
  }
};

// The account tests' service: the account service and the product API answered by one loopback
// server scripted per method and path, a secret store the test can read and make fail, permission
// probes it can change, and an opener that refuses what the desktop's opener refuses.
struct AccountHarness : ServiceRig {
  AccountPeer peer;
  std::shared_ptr<vesk_platform::InProcessSecretStore> secrets = std::make_shared<vesk_platform::InProcessSecretStore>();
  std::shared_ptr<RecordingOpener> opened = std::make_shared<RecordingOpener>();
  std::shared_ptr<std::atomic<int>> engine_builds = std::make_shared<std::atomic<int>>(0);
  // What the last engine build was given to reach the speech services with (service thread only).
  std::shared_ptr<std::optional<ServiceAccess>> engine_access = std::make_shared<std::optional<ServiceAccess>>();
  std::unique_ptr<DictationService> service;

  // `stored_refresh`: a refresh token kept from an earlier run.
  explicit AccountHarness(std::optional<std::string> stored_refresh = std::nullopt) : ServiceRig("murmel-account") {
    SecretMap map;
    if (stored_refresh) {
      vesk_platform::SecretStoreResult pending = secrets->store_secret(refresh_item(), *stored_refresh);
      EXPECT_TRUE(pending.take().has_value());
      map[SecretKind::AccountRefresh] = murmel::make_token_cell(*stored_refresh);
    }
    ServiceStart start = in_process_start(peer.base());
    start.ports.keys.emplace(std::make_unique<SharedSecretStore>(secrets), std::move(map));
    start.ports.opener = std::make_unique<DesktopRuleOpener>(opened);
    start.ports.speech_services = [builds = engine_builds, access = engine_access](
                                      const murmel::Settings&, const std::optional<ServiceAccess>& given,
                                      const vesk_runtime::Handle&) {
      ++*builds;
      *access = given;
      return std::optional<murmel::SpeechServices>(murmel::SpeechServices{});
    };
    auto opened_service = open_service(std::move(start));
    EXPECT_TRUE(opened_service.has_value()) << opened_service.error();
    if (opened_service) service = std::move(*opened_service);
  }

  ~AccountHarness() { service.reset(); }

  DictationService& s() { return *service; }
  state::AccountView account() const { return shared->snapshot().account; }

  // The next account report the tasks sent; other events on the way are skipped.
  std::optional<ServiceEvent::AccountReport> next_report() {
    for (;;) {
      auto event = inbox.second.recv_for(std::chrono::seconds(60));
      if (!event) {
        ADD_FAILURE() << "no account report arrived";
        return std::nullopt;
      }
      if (auto* report = std::get_if<ServiceEvent::AccountReport>(&event->kind)) return std::move(*report);
    }
  }
  // Hands the next report to the handler.
  void handle_next_report() {
    if (auto report = next_report()) handle(std::move(*report));
  }
  // Hands the next report of kind `T` to the handler; reports of other kinds on the way are dropped.
  template <class T>
  void handle_next() {
    for (;;) {
      std::optional<ServiceEvent::AccountReport> report = next_report();
      if (!report) return;
      if (!std::holds_alternative<T>(report->update.kind)) continue;
      handle(std::move(*report));
      return;
    }
  }
  void handle(ServiceEvent::AccountReport report) { handle_account_event(s(), ServiceEvent{std::move(report)}); }
  void handle(ServiceEvent::Kind kind) { handle_account_event(s(), ServiceEvent{std::move(kind)}); }
  // An update as the current generation's tasks would send it.
  void report(murmel::AccountUpdate update) {
    handle(ServiceEvent::AccountReport{std::move(update), s().account_generation});
  }

  // Signed in by a finished browser sign-in, as the account service would have answered it; the
  // account information request this starts is answered and handled.
  void sign_in(std::string bearer = "id-1", std::string refresh = "rt-1", std::uint64_t expires_in = 3600) {
    peer.answer("GET", "/v1/me", json_reply(200, R"({"user_id":"user-7"})"));
    report({murmel::AccountUpdate::SignInResult{murmel::TokenResponse{bearer, refresh, expires_in}, s().sign_in_attempt}});
    handle_next<murmel::AccountUpdate::AccountInfo>();
  }

  std::optional<std::string> stored_refresh() {
    vesk_platform::SecretLoad pending = secrets->load_secret(refresh_item());
    auto loaded = pending.take();
    if (!loaded || !*loaded) return std::nullopt;
    return std::string((*loaded)->view());
  }
  int refresh_menu_calls(bool signed_in) const {
    int count = 0;
    for (const HostCall& call : host->calls()) {
      if (auto* menu = std::get_if<HostCall::RefreshMenu>(&call.kind)) count += menu->signed_in == signed_in;
    }
    return count;
  }
};

}  // namespace murmel_app::testing
