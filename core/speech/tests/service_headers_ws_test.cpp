// The service headers on a real WebSocket upgrade to a loopback server.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/speech/endpoint.h"
#include "core/speech/service_error.h"
#include "core/speech/service_headers.h"
#include "framework/base/fatal.h"
#include "framework/loopback/ws_server.h"
#include "framework/runtime/runtime.h"
#include "framework/websocket/ws_client.h"

namespace murmel {
namespace {

using namespace std::chrono_literals;

// gtest's ASSERT macros only work in a function returning void, so a failed start goes to
// vesk::fatal. The dereference below relies on that call not returning.
vesk_runtime::Runtime start_runtime() {
  vesk_runtime::RuntimeConfig config;
  config.thread_name = "speech-test";
  auto rt = vesk_runtime::Runtime::start(config);
  if (!rt) vesk::fatal("cannot start the test runtime: " + rt.error());
  return std::move(*rt);
}

// Control characters in a header value pass through here unchanged, so it is connect that has to
// reject them.
vesk_websocket::ConnectRequest upgrade_request(std::string url, const TokenCell& cell,
                                               const std::optional<std::string>& dictation) {
  vesk_websocket::ConnectRequest request;
  request.url = std::move(url);
  request.subprotocol = "orbent-realtime-v1";
  for (auto& h : service_headers(cell, dictation)) request.headers.push_back({h.name, h.value});
  return request;
}

// Gives nullopt when the upgrade succeeds and the error otherwise. The connection is local to the
// coroutine and ends with it, so tests look at the server's records afterwards.
boost::asio::awaitable<std::optional<vesk_websocket::WsError>> connect_once(vesk_websocket::ConnectRequest request) {
  vesk_websocket::ClientOptions options;
  options.tls.system_roots = false;
  auto client = vesk_websocket::WsClient::create(options);
  // A client that cannot be created counts as Connect, so it cannot pass for the InvalidRequest
  // that the control character test demands.
  if (!client) co_return vesk_websocket::WsError{vesk_websocket::WsErrorKind::Connect, client.error(), std::nullopt};
  auto conn = co_await client->connect(std::move(request), 5s);
  if (!conn) co_return conn.error();
  co_return std::nullopt;
}

TEST(ServiceHeadersOnUpgrade, TheDictationHeaderIsSentOnlyWhenSet) {
  auto runtime = start_runtime();
  auto cell = make_token_cell("tok-1");
  for (const std::optional<std::string>& dictation : {std::optional<std::string>("eng-2-41"),
                                                       std::optional<std::string>()}) {
    SCOPED_TRACE(dictation.value_or("(none)"));
    // A new server each round, so connections()[0] below is this round's upgrade.
    vesk_loopback::WsServer server(vesk_loopback::WsServerOptions{});
    auto failed = runtime.block_on(connect_once(upgrade_request(server.url(REALTIME_TRANSCRIPTION_PATH), *cell,
                                                                dictation)));
    // The outer value tells that the task ran to its end; the inner optional holds the connection
    // error, if there was one.
    ASSERT_TRUE(failed);
    ASSERT_FALSE(*failed) << to_string(**failed);
    // The client can finish before the server has recorded the upgrade, so reading the record at
    // once would be a race.
    ASSERT_TRUE(server.wait_until([](const auto& cs) { return !cs.empty() && cs[0].upgrade; }));
    const auto up = *server.connections()[0].upgrade;
    EXPECT_EQ(up.target, REALTIME_TRANSCRIPTION_PATH);
    EXPECT_EQ(up.header("sec-websocket-protocol"), "orbent-realtime-v1");
    EXPECT_EQ(up.header("authorization"), "Bearer tok-1");
    // Compares optionals: in the second round both must be empty, so a header sent with an empty
    // value would fail too.
    EXPECT_EQ(up.header("x-murmel-dictation"), dictation);
  }
}

TEST(ServiceHeadersOnUpgrade, ControlCharactersInTheDictationHeaderOrTokenFailBeforeAnythingIsSent) {
  auto runtime = start_runtime();
  vesk_loopback::WsServer server(vesk_loopback::WsServerOptions{});
  // A CR LF would end the header line and start another. The NUL case passes its length, 5
  // characters plus the NUL, because a plain literal would stop at "eng-1". The last case puts the
  // bad character in the token instead.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"tok", "eng-1\r\nx-injected: yes"},
      {"tok", std::string("eng-1\0", 6)},
      {"tok\n", std::nullopt},
  };
  for (const auto& [token, dictation] : cases) {
    auto cell = make_token_cell(token);
    auto failed = runtime.block_on(connect_once(upgrade_request(server.url(), *cell, dictation)));
    ASSERT_TRUE(failed && *failed);
    EXPECT_EQ((*failed)->kind, vesk_websocket::WsErrorKind::InvalidRequest);
    EXPECT_EQ((*failed)->message.find("tok"), std::string::npos);  // the token never shows
  }
  // One server serves all the cases, so this single check after the loop covers each of them.
  EXPECT_TRUE(server.connections().empty());
}

TEST(ServiceHeadersOnUpgrade, ARefusedUpgradeGivesItsStatusAndTheStartOfItsBodyToTheErrorReader) {
  auto runtime = start_runtime();
  struct Case {
    unsigned status;
    std::string body;
    std::optional<SpeechError> error;
  };
  // The text before the x's is 43 characters, so the body has 43 + 600 + 3 = 646. The first 500
  // end after 457 x's, inside the message string.
  const std::string long_json = R"({"error":{"code":"rate_limited","message":")" + std::string(600, 'x') + "\"}}";
  // An empty `error` means that refused_request_error finds nothing to report. For the 403 the
  // status decides: the result is Credentials, and the code "nope" does not appear in it.
  const Case cases[] = {
      {429, R"({"error":{"code":"rate_limited","message":"wait"}})",
       SpeechError{SpeechError::Reported{"rate_limited", "wait"}}},
      // Cut inside its JSON at 500 characters, the body is no longer read.
      {429, long_json, std::nullopt},
      {403, R"({"error":{"code":"nope"}})", SpeechError{SpeechError::Credentials{"HTTP 403 Forbidden"}}},
  };
  auto cell = make_token_cell("t");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    vesk_loopback::WsServerOptions options;
    options.refusal = vesk_loopback::WsRefusal{c.status, c.body, {}};
    vesk_loopback::WsServer server(options);
    auto failed = runtime.block_on(connect_once(upgrade_request(server.url(), *cell, std::nullopt)));
    ASSERT_TRUE(failed && *failed);
    ASSERT_TRUE((*failed)->refused);
    const auto& refused = *(*failed)->refused;
    EXPECT_EQ(refused.status, c.status);
    const std::string first500 = refused.body_text(500);
    // substr stops at the end of a shorter body, so the short cases expect their whole text.
    EXPECT_EQ(first500, c.body.substr(0, 500));
    EXPECT_EQ(refused_request_error(refused.status, first500), c.error);
  }
}

}  // namespace
}  // namespace murmel
