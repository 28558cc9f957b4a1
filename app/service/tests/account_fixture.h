#pragma once
// A dictation service for the account tests: the account service and the product API answered by
// one loopback server scripted per method and path, a manual clock, a secret store the test can
// make fail, permission probes it can change, and an opener that refuses what the desktop's
// opener refuses.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/secrets/keychain_item.h"
#include "app/service/dictation_service.h"
#include "core/account/tests/account_test_support.h"
#include "framework/loopback/http_server.h"
#include "framework/platform/in_process_clipboard.h"
#include "framework/platform/in_process_inserter.h"
#include "framework/platform/in_process_secret_store.h"
#include "framework/platform/system_opener.h"
#include "framework/testing/line_recorder.h"
#include "framework/testing/scratch_dir.h"

namespace murmel_app::testing {

using murmel::testing::json_reply;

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

struct SwitchablePermissions {
  std::atomic<vesk_platform::PermissionState> accessibility{vesk_platform::PermissionState::Granted};
  std::atomic<vesk_platform::PermissionState> input_monitoring{vesk_platform::PermissionState::Granted};
};

class SwitchableProbes final : public vesk_platform::PermissionProbes {
 public:
  explicit SwitchableProbes(std::shared_ptr<SwitchablePermissions> states) : states_(std::move(states)) {}
  vesk_platform::PermissionState accessibility() override { return states_->accessibility.load(); }
  vesk_platform::PermissionState input_monitoring() override { return states_->input_monitoring.load(); }
  std::optional<vesk_platform::PermissionState> media_authorization(vesk_platform::Permission) override {
    return std::nullopt;
  }

 private:
  std::shared_ptr<SwitchablePermissions> states_;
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

inline const vesk_platform::SecretKey& refresh_item() {
  static const vesk_platform::SecretKey item = keychain_item(keychain_account(SecretKind::AccountRefresh));
  return item;
}

struct AccountHarness {
  vesk_testing::ScratchDir data{"murmel-account"};
  AccountPeer peer;
  std::shared_ptr<vesk::ManualClock> clock = std::make_shared<vesk::ManualClock>();
  std::shared_ptr<InProcessHostControl> host = std::make_shared<InProcessHostControl>(true);
  std::shared_ptr<state::SharedUiState> shared = std::make_shared<state::SharedUiState>();
  std::pair<ServiceSender, ServiceInbox> inbox = service_inbox();
  std::pair<ShortcutSender, vesk::Receiver<murmel::Shortcuts>> shortcuts = vesk::unbounded_channel<murmel::Shortcuts>();
  std::shared_ptr<vesk_platform::InProcessSecretStore> secrets = std::make_shared<vesk_platform::InProcessSecretStore>();
  std::shared_ptr<SwitchablePermissions> permissions = std::make_shared<SwitchablePermissions>();
  std::shared_ptr<RecordingOpener> opened = std::make_shared<RecordingOpener>();
  std::shared_ptr<std::atomic<int>> engine_builds = std::make_shared<std::atomic<int>>(0);
  // What the last engine build was given to reach the speech services with (service thread only).
  std::shared_ptr<std::optional<ServiceAccess>> engine_access = std::make_shared<std::optional<ServiceAccess>>();
  vesk_testing::LineRecorder log;
  std::unique_ptr<DictationService> service;

  // `stored_refresh`: a refresh token kept from an earlier run.
  explicit AccountHarness(std::optional<std::string> stored_refresh = std::nullopt) {
    SecretMap map;
    if (stored_refresh) {
      vesk_platform::SecretStoreResult pending = secrets->store_secret(refresh_item(), *stored_refresh);
      EXPECT_TRUE(pending.take().has_value());
      map[SecretKind::AccountRefresh] = murmel::make_token_cell(*stored_refresh);
    }
    ServiceStart start;
    start.ports.auth_base_url = peer.base();
    start.ports.auth_client_id = "identity_oauth_client_test";
    start.ports.api_base_url = peer.base();
    start.ports.inserter = std::make_shared<vesk_platform::InProcessTextInserter>();
    start.ports.clipboard = std::make_shared<vesk_platform::InProcessClipboard>();
    start.ports.login_item = std::make_unique<UnavailableLoginItem>();
    start.ports.keys.emplace(std::make_unique<SharedSecretStore>(secrets), std::move(map));
    start.ports.permissions = std::make_unique<SwitchableProbes>(permissions);
    start.ports.opener = std::make_unique<DesktopRuleOpener>(opened);
    start.ports.speech_services = [builds = engine_builds, access = engine_access](
                                      const murmel::Settings&, const std::optional<ServiceAccess>& given,
                                      const vesk_runtime::Handle&) {
      ++*builds;
      *access = given;
      return std::optional<murmel::SpeechServices>(murmel::SpeechServices{});
    };
    start.ports.activity = ActivityCounter::create();
    start.paths = {data.path() / "settings.json", data.path() / "journal"};
    start.host = host;
    start.shared = shared;
    start.inbox = inbox.first;
    start.shortcuts = shortcuts.first;
    start.log = log.sink();
    start.clock = clock;
    auto opened_service = open_service(std::move(start));
    EXPECT_TRUE(opened_service.has_value()) << opened_service.error();
    if (opened_service) service = std::move(*opened_service);
  }

  ~AccountHarness() { service.reset(); }

  DictationService& s() { return *service; }
  state::AccountView account() const { return shared->snapshot().account; }
  std::vector<std::string> notices() const { return shared->snapshot().notices; }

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
  void handle(ServiceEvent::AccountReport report) {
    handle_account_event(s(), ServiceEvent{std::move(report)});
  }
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
