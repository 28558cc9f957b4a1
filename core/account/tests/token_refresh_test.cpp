/*
 * Runs the refresh grant and the revocation against a loopback server that answers each path from
 * a script, then checks both what was reported and what was sent. Most tests build a RefreshFlow,
 * which owns the runtime, the server, the client, the token cell and the recorder, and drive one
 * coroutine to its end with block_on. Request bodies are compared as whole strings, so field order
 * and encoding are part of what is fixed here. The unreachable-service test builds its own pieces,
 * because its server must be gone before the request starts.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "core/account/account_client.h"
#include "core/account/tests/account_test_support.h"
#include "core/account/token_refresh.h"
#include "framework/base/peer_text.h"

namespace murmel {
namespace {

using testing::AccountServer;
using testing::kClientId;
using testing::json_reply;
using testing::UpdateRecorder;
using vesk_loopback::HttpReply;

// The space, slash, plus, ampersand and equals sign all change under form encoding, so a body or
// an echo that skips the encoding differs visibly from one that applies it.
constexpr const char* kRefreshToken = "rt secret/+&=1";

// Member order matters: the runtime is declared first, so it is destroyed last, after the client
// whose HTTP layer was built on its handle.
struct RefreshFlow {
  vesk_runtime::Runtime runtime = *vesk_runtime::Runtime::start({.worker_threads = 1});
  AccountServer server;
  std::shared_ptr<const OAuthClient> client;
  SharedTokenCell refresh_token = make_token_cell(kRefreshToken);
  UpdateRecorder recorder;

  explicit RefreshFlow(std::map<std::string, std::vector<HttpReply>> scripts) : server(std::move(scripts)) {
    auto http = build_account_http_client(runtime.handle());
    client = std::make_shared<const OAuthClient>(make_oauth_client(server.base(), kClientId, *http));
  }

  // Runs one refresh task to its end and unpacks the single update it must report. A missing
  // update or one of another kind comes back as an Unexpected error, so the caller's comparison
  // fails too instead of reading a result that is not there.
  std::expected<TokenResponse, AccountError> refresh() {
    EXPECT_TRUE(runtime.block_on(oauth_refresh(recorder.reporter(), client, refresh_token)).has_value());
    const auto updates = recorder.updates();
    EXPECT_EQ(updates.size(), 1u);
    // EXPECT_EQ lets the function go on after a mismatch, so this check is what keeps back() off
    // an empty vector.
    if (updates.empty()) return std::unexpected(AccountError::unexpected("no update"));
    const auto* result = std::get_if<AccountUpdate::RefreshResult>(&updates.back().kind);
    if (result == nullptr) return std::unexpected(AccountError::unexpected("not a RefreshResult"));
    return result->result;
  }
};

TEST(TokenRefresh, AnswersBecomeOneRefreshResult) {
  struct Case {
    const char* name;
    HttpReply reply;
    std::expected<TokenResponse, AccountError> expected;
  };
  // An absent expires_in is expected as 0 and an absent refresh_token as nullopt. The 503 body
  // "busy" is not JSON, so its code falls back to "unknown" while the status is kept.
  const std::vector<Case> cases = {
      {"tokens", json_reply(200, R"({"id_token":"id-2","refresh_token":"rt-2","expires_in":3600})"),
       TokenResponse{"id-2", "rt-2", 3600}},
      {"no refresh token keeps none", json_reply(200, R"({"id_token":"id-2"})"), TokenResponse{"id-2", std::nullopt, 0}},
      {"invalid_grant signs out", json_reply(400, R"({"error":"invalid_grant"})"),
       std::unexpected(AccountError::signed_out())},
      {"another OAuth error", json_reply(400, R"({"error":"invalid_client"})"),
       std::unexpected(AccountError::http("invalid_client", 400))},
      {"unavailable", json_reply(503, "busy"), std::unexpected(AccountError::http("unknown", 503))},
      {"no id token", json_reply(200, R"({"refresh_token":"rt-2"})"),
       std::unexpected(AccountError::unexpected("the token response has no ID token"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new flow, so the recorder holds only this case's update and the server has
    // only this case's reply.
    RefreshFlow flow({{"/v1/oauth/token", {c.reply}}});
    EXPECT_EQ(flow.refresh(), c.expected);
  }
}

TEST(TokenRefresh, PostsTheGrantFormInOrderWithTheTokenReadAtTheStart) {
  RefreshFlow flow({{"/v1/oauth/token", {json_reply(200, R"({"id_token":"id-2"})")}}});
  ASSERT_TRUE(flow.refresh().has_value());
  const auto requests = flow.server.requests_to("/v1/oauth/token");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/v1/oauth/token");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
  // The space is sent as "+" and the literal plus as "%2B"; the slash, ampersand and equals sign
  // become "%2F", "%26" and "%3D".
  EXPECT_EQ(requests[0].body,
            "grant_type=refresh_token&refresh_token=rt+secret%2F%2B%26%3D1&client_id=identity_oauth_client_test");
}

TEST(TokenRefresh, AnErrorThatRepeatsTheTokenDoesNotCarryIt) {
  // A service that puts the token into its error code as it was sent (form-encoded), as it is, or
  // percent-encoded with lower-case digits: no error may hold it in any form.
  const std::string form = vesk::form_url_encode(kRefreshToken);
  std::string lower_percent = vesk::percent_encode(kRefreshToken);
  // The token has no capital letters, so only the hex digits change, as in "%2F" to "%2f". The
  // cast to unsigned char is needed because tolower is undefined for negative char values.
  for (char& c : lower_percent) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const std::string& echoed : {std::string("got refresh_token=") + form, std::string("got ") + kRefreshToken,
                                    "got " + lower_percent}) {
    SCOPED_TRACE(echoed);
    // The echoed text is pasted into the JSON unescaped, which works because none of the three
    // forms contains a quote or a backslash.
    RefreshFlow code_echo({{"/v1/oauth/token", {json_reply(400, R"({"error":")" + echoed + R"("})")}}});
    EXPECT_EQ(code_echo.refresh(), std::unexpected(AccountError::http("unknown", 400)));
  }

  const AccountError unexpected = without_secret(AccountError::unexpected(std::string("near ") + kRefreshToken), kRefreshToken);
  EXPECT_EQ(unexpected, AccountError::unexpected("(withheld: it repeated a credential)"));
  EXPECT_EQ(without_secret(AccountError::network("sent " + form), kRefreshToken),
            AccountError::network("(withheld: it repeated a credential)"));
  // Texts without the secret, and an empty secret, are left alone.
  EXPECT_EQ(without_secret(AccountError::http("rate_limited", 429), kRefreshToken), AccountError::http("rate_limited", 429));
  EXPECT_EQ(without_secret(AccountError::http("x", 400), ""), AccountError::http("x", 400));
}

TEST(TokenRefresh, AnUnreachableServiceIsNetwork) {
  vesk_runtime::Runtime runtime = *vesk_runtime::Runtime::start({.worker_threads = 1});
  std::string base;
  {
    // The inner scope ends the server's lifetime before the request and leaves only its base
    // address.
    AccountServer gone({});
    base = gone.base();
  }
  auto http = build_account_http_client(runtime.handle());
  const OAuthClient client = make_oauth_client(base, kClientId, *http);
  const TokenCell token(kRefreshToken);
  auto result = runtime.block_on(refresh_tokens(client, token));
  ASSERT_TRUE(result.has_value());
  // Two layers are checked: the outer value says the coroutine ran to its end, the inner one is
  // the refresh's own result.
  ASSERT_FALSE(result->has_value());
  EXPECT_EQ(result->error().kind, AccountError::Kind::Network);
}

TEST(TokenRevoke, PostsTheTokenOnceAndIgnoresAFailure) {
  RefreshFlow flow({{"/v1/oauth/revoke", {json_reply(500, R"({"error":"server_error"})")}}});
  // A sign-out that clears the KeyStore after the start does not touch the task's own cell.
  auto held = flow.refresh_token;
  // A value here means only that the task finished; the scripted 500 shows up nowhere. The request
  // count of one then shows that the failure was not retried.
  EXPECT_TRUE(flow.runtime.block_on(oauth_revoke(flow.client, held)).has_value());
  const auto requests = flow.server.requests_to("/v1/oauth/revoke");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, "token=rt+secret%2F%2B%26%3D1&client_id=identity_oauth_client_test");
}

}  // namespace
}  // namespace murmel
