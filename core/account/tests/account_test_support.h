#pragma once
// A scripted account service on 127.0.0.1 and what every account test needs besides: a runtime, a
// recorder of updates, and a poll timing that moves a manual clock instead of waiting.
#include <boost/asio/awaitable.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "core/account/account_update.h"
#include "core/account/device_sign_in.h"
#include "framework/loopback/http_server.h"
#include "framework/runtime/runtime.h"

namespace murmel {

// Readable failures: the error's kind number and display text.
inline void PrintTo(const AccountError& error, std::ostream* out) {
  *out << "AccountError(" << static_cast<int>(error.kind) << ", \"" << to_string(error) << "\")";
}

inline void PrintTo(const TokenResponse& tokens, std::ostream* out) {
  *out << "TokenResponse(" << tokens.id_token << ", " << tokens.refresh_token.value_or("-") << ", " << tokens.expires_in
       << ")";
}

// Found for std::expected<T, AccountError> through its error type's namespace.
template <class T>
void PrintTo(const std::expected<T, AccountError>& result, std::ostream* out) {
  if (result) {
    PrintTo(*result, out);
  } else {
    PrintTo(result.error(), out);
  }
}

}  // namespace murmel

namespace murmel::testing {

// The OAuth client the sign-in and refresh flows are tested with.
inline constexpr const char* kClientId = "identity_oauth_client_test";

inline vesk_loopback::HttpReply json_reply(unsigned status, std::string body) {
  vesk_loopback::HttpReply reply;
  reply.status = status;
  reply.headers = {{"Content-Type", "application/json"}};
  reply.body = std::move(body);
  return reply;
}

// Answers each path from its own script (the last reply repeats); an unscripted path gets 404.
class AccountServer {
 public:
  explicit AccountServer(std::map<std::string, std::vector<vesk_loopback::HttpReply>> scripts,
                         std::optional<vesk_loopback::HttpTls> tls = std::nullopt)
      : state_(std::make_shared<State>(std::move(scripts))), server_(options(state_, std::move(tls))) {}

  // The base URL with a doubled trailing slash, as a careless override would give it.
  std::string base() const { return server_.url("//"); }
  vesk_loopback::HttpServer& server() { return server_; }
  std::vector<vesk_loopback::HttpRequestRecord> requests() const { return server_.requests(); }
  std::vector<vesk_loopback::HttpRequestRecord> requests_to(std::string_view path) const {
    std::vector<vesk_loopback::HttpRequestRecord> found;
    for (auto& request : server_.requests()) {
      if (request.target.substr(0, request.target.find('?')) == path) found.push_back(request);
    }
    return found;
  }

 private:
  struct State {
    explicit State(std::map<std::string, std::vector<vesk_loopback::HttpReply>> s) : scripts(std::move(s)) {}
    std::mutex mutex;
    std::map<std::string, std::vector<vesk_loopback::HttpReply>> scripts;
    std::map<std::string, std::size_t> served;
  };

  static vesk_loopback::HttpServerOptions options(std::shared_ptr<State> state,
                                                  std::optional<vesk_loopback::HttpTls> tls) {
    vesk_loopback::HttpServerOptions options;
    options.tls = std::move(tls);
    options.handler = [state](const vesk_loopback::HttpRequestRecord& request) {
      const std::string path = request.target.substr(0, request.target.find('?'));
      std::lock_guard lock(state->mutex);
      auto script = state->scripts.find(path);
      if (script == state->scripts.end() || script->second.empty()) return json_reply(404, "{}");
      std::size_t& served = state->served[path];
      const std::size_t index = std::min(served, script->second.size() - 1);
      ++served;
      return script->second[index];
    };
    return options;
  }

  std::shared_ptr<State> state_;
  vesk_loopback::HttpServer server_;
};

// Every update a task reported, and a wait for the first one of a kind.
class UpdateRecorder {
 public:
  AccountReporter reporter() {
    return [this](AccountUpdate update) {
      std::lock_guard lock(mutex_);
      updates_.push_back(std::move(update));
      arrived_.notify_all();
    };
  }
  std::vector<AccountUpdate> updates() const {
    std::lock_guard lock(mutex_);
    return updates_;
  }
  void wait_for_count(std::size_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return updates_.size() >= count; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<AccountUpdate> updates_;
};

// Waits recorded, each moving the manual clock by its length at once.
struct ManualPolling {
  std::shared_ptr<vesk::ManualClock> clock = std::make_shared<vesk::ManualClock>();
  std::shared_ptr<std::vector<std::chrono::steady_clock::duration>> waits =
      std::make_shared<std::vector<std::chrono::steady_clock::duration>>();

  PollTiming timing() const {
    PollTiming timing;
    timing.clock = clock;
    timing.sleep = [clock = clock, waits = waits](std::chrono::steady_clock::duration d) {
      return advance(clock, waits, d);
    };
    return timing;
  }
  std::vector<std::chrono::seconds> waited_seconds() const {
    std::vector<std::chrono::seconds> out;
    for (auto d : *waits) out.push_back(std::chrono::duration_cast<std::chrono::seconds>(d));
    return out;
  }

 private:
  static boost::asio::awaitable<void> advance(std::shared_ptr<vesk::ManualClock> clock,
                                              std::shared_ptr<std::vector<std::chrono::steady_clock::duration>> waits,
                                              std::chrono::steady_clock::duration d) {
    waits->push_back(d);
    // A wait longer than a century moves the clock by a century, which keeps it in range.
    clock->advance(std::min<std::chrono::steady_clock::duration>(d, std::chrono::hours(24 * 365 * 100)));
    co_return;
  }
};

}  // namespace murmel::testing
