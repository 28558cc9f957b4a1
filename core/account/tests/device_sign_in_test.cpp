/*
 * Runs device_sign_in against a scripted loopback server and checks both ends of it: the requests
 * the server received and the updates the task reported. DeviceFlow ties together a runtime, the
 * server, a client pointed at it, a recorder and a manual clock, and run() blocks until the task
 * has ended, so the tests read final state. Polling normally costs no real time because each sleep
 * just moves the manual clock. The abort test is the exception: it spawns the task with real
 * timers to catch it in the middle of a wait.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/account/account_client.h"
#include "core/account/device_sign_in.h"
#include "core/account/tests/account_test_support.h"
#include "framework/loopback/test_ca.h"

namespace murmel {
namespace {

using std::chrono::seconds;
using testing::AccountServer;
using testing::kClientId;
using testing::json_reply;
using testing::ManualPolling;
using testing::UpdateRecorder;
using vesk_loopback::HttpReply;

// The extra text lands between two members, so it must be empty or end with its own comma, as in
// "interval":0, which then precedes "expires_in".
std::string device_code_body(std::string extra = {}) {
  return R"({"device_code":"DC-1","user_code":"WXYZ-1234","verification_uri":"https://auth.example/device",)" +
         extra + R"("expires_in":600})";
}

// The code is pasted into the JSON unescaped, so it must not contain quotes or backslashes.
HttpReply oauth_error(unsigned status, const std::string& error) {
  return json_reply(status, R"({"error":")" + error + R"("})");
}

const HttpReply kTokens = json_reply(200, R"({"id_token":"id-1","refresh_token":"rt-1","expires_in":3600})");

// The recorder's reporter captures a plain pointer to it, so a flow has to stay alive and in place
// until its task has ended. run() ensures this by blocking, and the abort test by joining the
// task.
struct DeviceFlow {
  vesk_runtime::Runtime runtime = *vesk_runtime::Runtime::start({.worker_threads = 1});
  AccountServer server;
  std::shared_ptr<const OAuthClient> client;
  UpdateRecorder recorder;
  ManualPolling polling;

  // The last reply of a script repeats, so a token script with one entry answers every poll alike.
  explicit DeviceFlow(std::vector<HttpReply> device, std::vector<HttpReply> token,
                      std::vector<std::string> roots = {}, std::optional<vesk_loopback::HttpTls> tls = std::nullopt)
      : server({{"/v1/oauth/device_authorization", std::move(device)}, {"/v1/oauth/token", std::move(token)}},
               std::move(tls)) {
    auto http = build_account_http_client(runtime.handle(), roots);
    // The base URL contains the server's port, so the client can only be made once the server
    // member exists. base() ends in two slashes, which make_oauth_client strips before paths are
    // appended.
    client = std::make_shared<const OAuthClient>(make_oauth_client(server.base(), kClientId, *http, roots));
  }

  std::vector<AccountUpdate> run(std::uint64_t attempt = 7) {
    // A sign-in that fails still completes the task normally and arrives as an update. The check
    // on done therefore covers only the task itself, not the outcome of the sign-in.
    auto done = runtime.block_on(device_sign_in(recorder.reporter(), client, attempt, polling.timing()));
    EXPECT_TRUE(done.has_value());
    return recorder.updates();
  }
};

// The one SignInResult at the end of `updates`.
std::expected<TokenResponse, AccountError> final_result(const std::vector<AccountUpdate>& updates) {
  // Both fallbacks return an error with a text of its own, so a missing or misplaced result shows
  // up as a readable mismatch instead of a crash.
  if (updates.empty()) return std::unexpected(AccountError::unexpected("no update"));
  const auto* result = std::get_if<AccountUpdate::SignInResult>(&updates.back().kind);
  if (result == nullptr) return std::unexpected(AccountError::unexpected("the last update is no SignInResult"));
  return result->result;
}

TEST(DeviceSignIn, SendsTheExactFormsAndReportsTheCodeThenTheTokens) {
  // The first poll is answered with pending and the second with tokens. That makes three requests
  // in all but only two updates, since a pending answer is not reported.
  DeviceFlow flow({json_reply(200, device_code_body())}, {oauth_error(400, "authorization_pending"), kTokens});
  const auto updates = flow.run();
  ASSERT_EQ(updates.size(), 2u);
  const auto* shown = std::get_if<AccountUpdate::DeviceCode>(&updates[0].kind);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->attempt, 7u);
  EXPECT_EQ(shown->code.user_code, "WXYZ-1234");
  EXPECT_EQ(shown->code.verification_uri_complete, std::nullopt);
  EXPECT_EQ(updates[1], (AccountUpdate{AccountUpdate::SignInResult{TokenResponse{"id-1", "rt-1", 3600}, 7}}));

  const auto requests = flow.server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/v1/oauth/device_authorization");
  // The form is compared as a whole string, so the order of its fields counts as well as their
  // encoding.
  EXPECT_EQ(requests[0].body, "client_id=identity_oauth_client_test&scope=openid+offline_access");
  EXPECT_EQ(requests[1].target, "/v1/oauth/token");
  EXPECT_EQ(requests[1].body,
            "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code&device_code=DC-1"
            "&client_id=identity_oauth_client_test");
  for (const auto& request : requests) {
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    // This client sends no User-Agent of its own; the native sign-in test expects one on its
    // requests.
    EXPECT_EQ(request.header("User-Agent"), std::nullopt);
  }
  // No "interval": every poll waits the default 5 s, the first one before the first request.
  EXPECT_EQ(flow.polling.waited_seconds(), (std::vector<seconds>{seconds(5), seconds(5)}));
}

TEST(DeviceSignIn, PollingPacesAndEnds) {
  struct Case {
    const char* name;
    std::string device_body;
    std::vector<HttpReply> token;
    // Left empty when the waits are not to be compared, as in the case whose numbers exceed the
    // clock's range.
    std::vector<seconds> waits;
    std::size_t token_requests;
    std::expected<TokenResponse, AccountError> result;
  };
  // Each wait comes before its poll, and the deadline is checked after the wait. With a lifetime
  // of 12 s the polls go out at 5 s and 10 s; the third wait ends at 15 s, past the deadline, so
  // there are three waits but two requests. A lifetime of 0 s still waits once and then sends
  // nothing. slow_down adds 5 s to the interval for all later polls: 5, 10, 15, or 0 and then 5.
  // The huge case has slow_down add to an interval already at the 64-bit maximum, and the flow
  // must still reach its tokens.
  const Case cases[] = {
      {"slow_down twice: 5, 10, 15 s",
       device_code_body(),
       {oauth_error(400, "slow_down"), oauth_error(400, "slow_down"), kTokens},
       {seconds(5), seconds(10), seconds(15)},
       3,
       TokenResponse{"id-1", "rt-1", 3600}},
      {"pending until the deadline",
       R"({"device_code":"DC-1","user_code":"U","verification_uri":"https://a.example","expires_in":12})",
       {oauth_error(400, "authorization_pending")},
       {seconds(5), seconds(5), seconds(5)},
       2,
       std::unexpected(AccountError::expired())},
      {"a code that lives 0 s",
       R"({"device_code":"DC-1","user_code":"U","verification_uri":"https://a.example","expires_in":0})",
       {kTokens},
       {seconds(5)},
       0,
       std::unexpected(AccountError::expired())},
      {"interval 0 polls at once until slow_down",
       device_code_body(R"("interval":0,)"),
       {oauth_error(400, "authorization_pending"), oauth_error(400, "authorization_pending"),
        oauth_error(400, "slow_down"), kTokens},
       {seconds(0), seconds(0), seconds(0), seconds(5)},
       4,
       TokenResponse{"id-1", "rt-1", 3600}},
      {"a lifetime and interval beyond the clock",
       R"({"device_code":"DC-1","user_code":"U","verification_uri":"https://a.example",)"
       R"("expires_in":18446744073709551615,"interval":18446744073709551615})",
       {oauth_error(400, "slow_down"), kTokens},
       {},
       2,
       TokenResponse{"id-1", "rt-1", 3600}},
      {"expired_token", device_code_body(), {oauth_error(400, "expired_token")}, {seconds(5)}, 1,
       std::unexpected(AccountError::expired())},
      {"access_denied", device_code_body(), {oauth_error(400, "access_denied")}, {seconds(5)}, 1,
       std::unexpected(AccountError::declined())},
      {"another OAuth error keeps its code", device_code_body(), {oauth_error(400, "invalid_client")}, {seconds(5)}, 1,
       std::unexpected(AccountError::http("invalid_client", 400))},
      {"an HTML error page", device_code_body(), {HttpReply{.status = 500, .body = "<html>oops</html>"}}, {seconds(5)},
       1, std::unexpected(AccountError::http("unknown", 500))},
      {"an empty id_token", device_code_body(), {json_reply(200, R"({"id_token":"","expires_in":60})")}, {seconds(5)},
       1, std::unexpected(AccountError::unexpected("the token response has no ID token"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new flow for each case starts the clock, the script position and the recorded requests
    // afresh.
    DeviceFlow flow({json_reply(200, c.device_body)}, c.token);
    const auto updates = flow.run();
    EXPECT_EQ(final_result(updates), c.result);
    EXPECT_EQ(flow.server.requests_to("/v1/oauth/token").size(), c.token_requests);
    if (!c.waits.empty()) {
      EXPECT_EQ(flow.polling.waited_seconds(), c.waits);
    }
  }
}

TEST(DeviceSignIn, AStartThatFailsReportsOnlyTheResult) {
  struct Case {
    const char* name;
    HttpReply device;
    AccountError error;
  };
  // The last case has an https verification_uri and fails only through its complete address, so
  // both addresses are checked before the code is shown.
  const Case cases[] = {
      {"no user_code", json_reply(200, R"({"device_code":"DC","verification_uri":"https://a.example","expires_in":5})"),
       AccountError::unexpected("missing field `user_code` at line 1 column 68")},
      {"service error", json_reply(400, R"({"error":{"code":"rate_limited"}})"), AccountError::http("rate_limited", 400)},
      {"plain http verification page elsewhere",
       json_reply(200, R"({"device_code":"DC","user_code":"U","verification_uri":"http://auth.example/device",)"
                       R"("expires_in":5})"),
       AccountError::unexpected("the account service sent an address that is not https")},
      {"a complete address of another scheme",
       json_reply(200, device_code_body(R"j("verification_uri_complete":"javascript:alert(1)",)j")),
       AccountError::unexpected("the account service sent an address that is not https")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The token script would hand out valid tokens, so a flow that wrongly went on polling would
    // end in success and be noticed.
    DeviceFlow flow({c.device}, {kTokens});
    const auto updates = flow.run(3);
    ASSERT_EQ(updates.size(), 1u);
    const auto* result = std::get_if<AccountUpdate::SignInResult>(&updates[0].kind);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->attempt, 3u);
    ASSERT_FALSE(result->result.has_value());
    // The reader's text ends with a position in the body, so only its beginning is compared here.
    // The other errors must match exactly.
    if (c.error.kind == AccountError::Kind::Unexpected && c.error.detail.starts_with("missing field")) {
      EXPECT_TRUE(result->result.error().detail.starts_with("missing field `user_code`")) << result->result.error().detail;
    } else {
      EXPECT_EQ(result->result.error(), c.error);
    }
    EXPECT_TRUE(flow.server.requests_to("/v1/oauth/token").empty());
  }
}

TEST(DeviceSignIn, ATransportFailureWhilePollingCarriesTheLibraryText) {
  // The body would be a valid token answer if it arrived whole. Cut short, it must count as a
  // Network failure and not as an unreadable response.
  DeviceFlow flow({json_reply(200, device_code_body())}, {HttpReply{.body = "{\"id_token\":\"x\"}", .cut_body = true}});
  const auto result = final_result(flow.run());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, AccountError::Kind::Network);
  // The fixed text belongs to the native sign-in, which replaces the library's message; this flow
  // passes that message on.
  EXPECT_NE(result.error().detail, "native account request failed");
  EXPECT_FALSE(result.error().detail.empty());
}

// An aborted task ends at the wait it is in: while sleeping between polls, or while a token
// request is under way. Nothing goes out after it and nothing more is reported.
TEST(DeviceSignIn, AnAbortedTaskStopsAndReportsNothingMore) {
  struct Case {
    const char* name;
    std::string device_body;
    HttpReply token;
    // Counts the device authorization too: 1 means no poll has gone out yet, 2 means the first
    // token request is under way.
    std::size_t requests_when_aborted;
  };
  // The interval picks the place of the abort. 3600 s keeps the task in its first sleep, while 0 s
  // takes it straight to a token request that the server leaves unanswered.
  const Case cases[] = {
      {"sleeping", device_code_body(R"("interval":3600,)"), kTokens, 1},
      {"waiting for an answer", device_code_body(R"("interval":0,)"), HttpReply{.stall = true}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceFlow flow({json_reply(200, c.device_body)}, {c.token});
    // With the manual clock the sleep would end at once, and there would be no wait to abort.
    auto task = flow.runtime.spawn(device_sign_in(flow.recorder.reporter(), flow.client, 1));  // real timers
    // The server sees the first request before the task has handled its answer. Waiting for the
    // code update as well makes sure the task is past that point, so exactly one update is
    // recorded when it is aborted.
    flow.recorder.wait_for_count(1);
    ASSERT_TRUE(flow.server.server().wait_until(
        [&](const auto& requests, const auto&) { return requests.size() == c.requests_when_aborted; }));
    task.abort();
    // Joining waits until the task has really ended; before that, the counts below could still
    // change.
    const auto outcome = task.join_blocking();
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().kind, vesk_runtime::JoinErrorKind::Cancelled);
    EXPECT_EQ(flow.server.requests().size(), c.requests_when_aborted);
    const auto updates = flow.recorder.updates();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<AccountUpdate::DeviceCode>(updates[0].kind));
  }
}

TEST(DeviceSignIn, HttpsNeedsATrustedCertificate) {
  const auto& ca = vesk_loopback::test_ca();
  const vesk_loopback::HttpTls tls{ca.server.cert_pem, ca.server.key_pem};
  // The server and its certificate are the same in both rounds, so the extra root alone decides
  // the outcome.
  for (const bool trusted : {false, true}) {
    SCOPED_TRACE(trusted ? "with the test CA" : "without it");
    std::vector<std::string> roots;
    if (trusted) roots.push_back(ca.cert_pem);
    DeviceFlow flow({json_reply(200, device_code_body())}, {kTokens}, roots, tls);
    // Makes sure the flow really goes over TLS; over plain HTTP the trusted round would pass
    // without testing anything.
    ASSERT_TRUE(flow.client->base_url.starts_with("https://127.0.0.1:"));
    const auto result = final_result(flow.run());
    if (trusted) {
      EXPECT_EQ(result, (TokenResponse{"id-1", "rt-1", 3600}));
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().kind, AccountError::Kind::Network);
      // The connection is given up during the TLS handshake, so no HTTP request, and no client ID,
      // reaches the server.
      EXPECT_TRUE(flow.server.requests().empty());
    }
  }
}

}  // namespace
}  // namespace murmel
