/*
 * Runs native_sign_in against a scripted loopback server through its four steps: password sign-in,
 * device authorization, approval of that code with the new session, and polling for tokens.
 * NativeFlow takes one reply script per step, and run() returns the single result the task
 * reported. The tests check what each request carries over from the answers before it, and that a
 * failing step ends the flow with its own error and no further requests. The last test needs no
 * server, since its base URL does not even parse.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/account/account_client.h"
#include "core/account/native_sign_in.h"
#include "core/account/tests/account_test_support.h"

namespace murmel {
namespace {

using testing::AccountServer;
using testing::json_reply;
using testing::ManualPolling;
using testing::UpdateRecorder;
using vesk_loopback::HttpReply;

const HttpReply kSession =
    json_reply(200, R"({"session":{"token":"sess-1"},"user":{"id":"user-1","email_verified":true}})");
const HttpReply kDeviceCode = json_reply(
    200, R"({"device_code":"DC-1","user_code":"WXYZ-1234","verification_uri":"https://a.example","expires_in":600})");
// The user code has to equal the one in kDeviceCode, because the flow compares the two before it
// starts polling.
const HttpReply kApproved = json_reply(200, R"({"user_code":"WXYZ-1234","decision":"approved"})");
const HttpReply kTokensWithoutRefresh = json_reply(200, R"({"id_token":"id-1","expires_in":3600})");

struct NativeFlow {
  vesk_runtime::Runtime runtime = *vesk_runtime::Runtime::start({.worker_threads = 1});
  AccountServer server;
  std::shared_ptr<const OAuthClient> client;
  UpdateRecorder recorder;
  ManualPolling polling;

  // A step with an empty script is answered with 404, so cases that end earlier can pass {} for
  // the steps they never reach.
  NativeFlow(std::vector<HttpReply> password, std::vector<HttpReply> device, std::vector<HttpReply> approve,
             std::vector<HttpReply> token)
      : server({{"/v1/client/sign-in/password", std::move(password)},
                {"/v1/oauth/device_authorization", std::move(device)},
                {"/v1/oauth/device/approve", std::move(approve)},
                {"/v1/oauth/token", std::move(token)}}) {
    // The shared client names no user agent; the flow's own client must.
    auto http = build_account_http_client(runtime.handle());
    client = std::make_shared<const OAuthClient>(make_oauth_client(server.base(), "client-9", *http));
  }

  std::expected<TokenResponse, AccountError> run(std::string email, std::string password) {
    auto done = runtime.block_on(native_sign_in(recorder.reporter(), client, std::move(email), std::move(password), 11,
                                                polling.timing()));
    EXPECT_TRUE(done.has_value());
    const auto updates = recorder.updates();
    // The device code is not reported here, unlike in the device flow, because the task approves
    // it itself. The result is the only update.
    EXPECT_EQ(updates.size(), 1u);
    if (updates.empty()) return std::unexpected(AccountError::unexpected("no update"));
    // std::get throws if the update is of another kind, which fails the test.
    const auto& result = std::get<AccountUpdate::SignInResult>(updates.back().kind);
    EXPECT_EQ(result.attempt, 11u);
    return result.result;
  }
};

TEST(NativeSignIn, SignsInApprovesItsOwnCodeAndPolls) {
  NativeFlow flow({kSession}, {kDeviceCode}, {kApproved}, {kTokensWithoutRefresh});
  // Blanks and tabs around the e-mail address are trimmed, but the password is sent exactly as
  // typed, spaces included.
  EXPECT_EQ(flow.run("  ada@example.com \t", " pass word "), (TokenResponse{"id-1", std::nullopt, 3600}));

  const auto requests = flow.server.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].method, "POST");
  // The server picks its script by the part before the question mark, so the query is checked only
  // here.
  EXPECT_EQ(requests[0].target, "/v1/client/sign-in/password?instance=murmel-7c3e9a5d");
  EXPECT_EQ(requests[0].body, R"({"email":"ada@example.com","password":" pass word ","session_mode":"browser"})");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[1].target, "/v1/oauth/device_authorization");
  EXPECT_EQ(requests[1].body, "client_id=client-9&scope=openid+offline_access");
  EXPECT_EQ(requests[2].target, "/v1/oauth/device/approve");
  // The token from the password session authorizes the approval.
  EXPECT_EQ(requests[2].header("Authorization"), "Bearer sess-1");
  EXPECT_EQ(requests[2].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[2].body, R"({"user_code":"WXYZ-1234"})");
  EXPECT_EQ(requests[3].target, "/v1/oauth/token");
  EXPECT_EQ(requests[3].body, "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code&device_code=DC-1"
                              "&client_id=client-9");
  // Holds for all four requests, token polling included.
  for (const auto& request : requests) EXPECT_EQ(request.header("User-Agent"), "Murmel/native-account");
  // kDeviceCode names no interval, so the single poll comes after the default 5 s.
  EXPECT_EQ(flow.polling.waited_seconds(), std::vector<std::chrono::seconds>{std::chrono::seconds(5)});
}

TEST(NativeSignIn, EachStepEndsTheSignInWithItsOwnError) {
  struct Case {
    const char* name;
    std::vector<HttpReply> password, device, approve, token;
    AccountError error;
    // 1 is the password sign-in, 2 the device authorization, 3 the approval and 4 the first token
    // poll.
    std::size_t requests;  // how far the flow got
  };
  // Differs from kSession only in the flag, so a usable session token alone must not carry the
  // flow to the second step.
  const HttpReply unverified =
      json_reply(200, R"({"session":{"token":"sess-1"},"user":{"id":"user-1","email_verified":false}})");
  // Codes the flow does not know, such as slow_your_roll, are replaced by "unknown" while the
  // status is kept; unauthorized passes through. A session without its members is "invalid",
  // whereas one that reads well but has an empty token is "incomplete". The approval cases script
  // valid tokens, so ignoring a wrong user code or decision would show up as a success with 4
  // requests instead of an error with 3.
  const Case cases[] = {
      {"wrong password", {json_reply(401, R"({"code":"unauthorized"})")}, {}, {}, {},
       AccountError::http("unauthorized", 401), 1},
      {"rate limited with an unknown code", {json_reply(429, R"({"code":"slow_your_roll"})")}, {}, {}, {},
       AccountError::http("unknown", 429), 1},
      {"unreadable session", {json_reply(200, R"({"session":{}})")}, {}, {}, {},
       AccountError::unexpected("invalid password session"), 1},
      {"empty session token",
       {json_reply(200, R"({"session":{"token":""},"user":{"id":"user-1","email_verified":true}})")}, {}, {}, {},
       AccountError::unexpected("incomplete password session"), 1},
      {"e-mail not verified", {unverified}, {}, {}, {}, AccountError::unverified(), 1},
      {"unreadable device code", {kSession}, {json_reply(200, "{}")}, {}, {},
       AccountError::unexpected("invalid OAuth response"), 2},
      {"device authorization refused", {kSession}, {json_reply(400, R"({"error":"something_odd"})")}, {}, {},
       AccountError::http("unknown", 400), 2},
      {"approval of another code", {kSession}, {kDeviceCode},
       {json_reply(200, R"({"user_code":"OTHER-0000","decision":"approved"})")}, {kTokensWithoutRefresh},
       AccountError::unexpected("device approval did not match this sign-in"), 3},
      {"approval not approved", {kSession}, {kDeviceCode},
       {json_reply(200, R"({"user_code":"WXYZ-1234","decision":"denied"})")}, {kTokensWithoutRefresh},
       AccountError::unexpected("device approval did not match this sign-in"), 3},
      {"unreadable approval", {kSession}, {kDeviceCode}, {json_reply(200, "[]")}, {kTokensWithoutRefresh},
       AccountError::unexpected("invalid device approval"), 3},
      {"a transport failure while polling", {kSession}, {kDeviceCode}, {kApproved},
       {HttpReply{.body = "{\"id_token\":\"x\"}", .cut_body = true}},
       AccountError::network("native account request failed"), 4},
      {"declined while polling", {kSession}, {kDeviceCode}, {kApproved},
       {json_reply(400, R"({"error":"access_denied"})")}, AccountError::declined(), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NativeFlow flow(c.password, c.device, c.approve, c.token);
    // Comparing the whole error covers its kind, text and status together.
    EXPECT_EQ(flow.run("ada@example.com", "secret"), std::unexpected(c.error));
    EXPECT_EQ(flow.server.requests().size(), c.requests);
  }
}

TEST(NativeSignIn, ABaseUrlThatDoesNotParse) {
  vesk_runtime::Runtime runtime = *vesk_runtime::Runtime::start({.worker_threads = 1});
  auto http = build_account_http_client(runtime.handle());
  // Making the client does not fail on such a URL; the error first appears when the sign-in runs.
  auto client = std::make_shared<const OAuthClient>(make_oauth_client("not a url", "client-9", *http));
  UpdateRecorder recorder;
  // No poll timing is passed, as the flow ends before it would wait. The task itself completes
  // normally, and the bad URL is reported as a result carrying attempt 2, so a caller has one
  // place to look for failures.
  ASSERT_TRUE(runtime.block_on(native_sign_in(recorder.reporter(), client, "a@b.c", "pw", 2)).has_value());
  const auto updates = recorder.updates();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0], (AccountUpdate{AccountUpdate::SignInResult{
                            std::unexpected(AccountError::unexpected("invalid account service URL")), 2}}));
}

}  // namespace
}  // namespace murmel
