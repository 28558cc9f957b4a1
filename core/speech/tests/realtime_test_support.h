#pragma once
// Shared pieces of the realtime tests: a runtime, a realtime client pointed at a loopback
// WebSocket server, and waits with a limit so that a broken session fails a test instead of
// hanging it.
#include <gtest/gtest.h>

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/speech/service.h"
#include "core/speech/speech_build.h"
#include "core/speech/tests/transcript_events.h"
#include "core/speech/ws.h"
#include "framework/loopback/ws_server.h"
#include "framework/runtime/channel_async.h"
#include "framework/runtime/deadline.h"
#include "framework/runtime/runtime.h"

namespace murmel::testing {

using namespace std::chrono_literals;

// The next event of the session, or nothing when none came within `limit` or the events ended.
inline boost::asio::awaitable<std::optional<SessionEvent>> next_event(SpeechSession& session,
                                                                      std::chrono::nanoseconds limit = 5s) {
  auto got = co_await vesk_runtime::with_timeout(limit, vesk_runtime::recv(session.events()));
  if (!got) co_return std::nullopt;
  co_return std::move(*got);
}

class RealtimeTest : public ::testing::Test {
 protected:
  RealtimeTest() {
    vesk_runtime::RuntimeConfig config;
    config.thread_name = "realtime-test";
    auto rt = vesk_runtime::Runtime::start(config);
    if (!rt) throw std::runtime_error(rt.error());
    runtime_.emplace(std::move(*rt));
  }

  // A client of the service at `base_url` ("http://127.0.0.1:<port>"), signed in with "tok".
  std::shared_ptr<RealtimeClient> client_for(std::string base_url, std::string model = "soniox/stt-rt-v5") {
    SpeechApiContext api{std::move(base_url), make_token_cell("tok"), runtime_->handle()};
    auto built = build_realtime_client(SpeechChoice::make(SpeechService::Murmel, model), api);
    if (!built) throw std::runtime_error("the realtime client could not be built");
    return std::move(*built);
  }
  std::shared_ptr<RealtimeClient> client_for(const vesk_loopback::WsServer& server) {
    return client_for(fmt::format("http://127.0.0.1:{}", server.port()));
  }

  template <class T>
  T run(boost::asio::awaitable<T> task) {
    auto out = runtime_->block_on(std::move(task));
    if (!out) throw std::runtime_error("the test task ended without a value");
    return std::move(*out);
  }

  std::expected<SpeechSession, SpeechError> open(RealtimeService& service, UtteranceContext context = {},
                                                 std::chrono::nanoseconds limit = 5s) {
    return run(service.open_session(std::move(context), limit));
  }

  static vesk_loopback::WsServerOptions scripted(std::vector<vesk_loopback::WsStep> script) {
    vesk_loopback::WsServerOptions options;
    options.script = std::move(script);
    return options;
  }

  std::optional<vesk_runtime::Runtime> runtime_;
};

}  // namespace murmel::testing
