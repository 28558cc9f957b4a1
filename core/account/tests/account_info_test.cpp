/*
 * Runs the account requests against a loopback server and checks both the outcome and what was
 * sent. ApiFlow bundles a runtime, a server with one canned reply, a token cell and a recorder,
 * and the table tests build a new one per case so that requests and updates do not mix. The
 * size-limit test sets up its own server, because it needs a flooding reply and a look at the
 * connection records.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/account/account_client.h"
#include "core/account/account_info.h"
#include "core/account/tests/account_test_support.h"

namespace murmel {

// GoogleTest finds this through argument-dependent lookup, so it has to stand in Me's own
// namespace; inside the unnamed namespace below it would not be found.
inline void PrintTo(const Me& me, std::ostream* out) { *out << "Me(" << me.user_id << ")"; }

namespace {

using testing::AccountServer;
using testing::json_reply;
using testing::UpdateRecorder;
using vesk_loopback::HttpReply;

// Members are built in this order and destroyed in reverse, so the API and its HTTP client are
// released before the server and the runtime they work with.
struct ApiFlow {
  vesk_runtime::Runtime runtime = *vesk_runtime::Runtime::start({.worker_threads = 1});
  AccountServer server;
  std::shared_ptr<const AccountApi> api;
  SharedTokenCell bearer = make_token_cell("id-token-1");
  UpdateRecorder recorder;

  explicit ApiFlow(HttpReply reply) : server({{"/v1/me", {std::move(reply)}}}) {
    auto http = build_account_http_client(runtime.handle());
    api = std::make_shared<const AccountApi>(make_account_api(server.base(), *http));
  }

  // Uses EXPECT rather than ASSERT because ASSERT can only return from a void function. A wrong
  // count fails the test, yet the last update is still returned for the caller to compare; with
  // none the result is empty.
  std::optional<AccountUpdate> only_update() {
    const auto updates = recorder.updates();
    EXPECT_EQ(updates.size(), 1u);
    if (updates.empty()) return std::nullopt;
    return updates.back();
  }
};

TEST(AccountInfo, AnswersBecomeOneAccountInfo) {
  struct Case {
    const char* name;
    HttpReply reply;
    std::expected<Me, AccountError> expected;
  };
  // The first body also has a "plan" member, which the reader ignores. The last two send the token
  // back, once inside a sentence and once as the whole code, and both must end as "unknown" with
  // the status kept.
  const std::vector<Case> cases = {
      {"ok", json_reply(200, R"({"user_id":"u-1","plan":"pro"})"), Me{"u-1"}},
      {"a number is no id", json_reply(200, R"({"user_id":42})"), std::unexpected(AccountError::unexpected("(the reader's text)"))},
      {"refused", json_reply(401, R"({"error":"unauthorized"})"), std::unexpected(AccountError::refused())},
      {"not found", json_reply(404, R"({"error":{"code":"not_found"}})"),
       std::unexpected(AccountError::http("not_found", 404))},
      // A service that echoes the header it received never hands the bearer token back.
      {"echoed bearer", json_reply(500, R"({"error":"got Bearer id-token-1"})"),
       std::unexpected(AccountError::http("unknown", 500))},
      {"echoed bearer as the code", json_reply(500, R"({"error":{"code":"id-token-1"}})"),
       std::unexpected(AccountError::http("unknown", 500))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApiFlow flow(c.reply);
    // has_value here says only that the task ran to its end; whether the request succeeded is in
    // the recorded update.
    ASSERT_TRUE(flow.runtime.block_on(fetch_me(flow.recorder.reporter(), flow.api, flow.bearer)).has_value());
    const auto update = flow.only_update();
    ASSERT_TRUE(update.has_value());
    const auto* info = std::get_if<AccountUpdate::AccountInfo>(&update->kind);
    ASSERT_NE(info, nullptr);
    // For an Unexpected error only the kind is compared, since its message is the JSON reader's
    // wording and the table holds a placeholder. The error is looked at only when no value is
    // expected.
    if (c.expected || c.expected.error().kind != AccountError::Kind::Unexpected) {
      EXPECT_EQ(info->result, c.expected);
    } else {
      ASSERT_FALSE(info->result.has_value());
      EXPECT_EQ(info->result.error().kind, AccountError::Kind::Unexpected);
    }
    const auto requests = flow.server.requests();
    // Exactly one request also shows that a refused or failed answer is not retried within the
    // task.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/v1/me");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer id-token-1");
  }
}

TEST(AccountDeletion, AnswersBecomeOneDeletionResult) {
  struct Case {
    const char* name;
    HttpReply reply;
    std::expected<void, AccountError> expected;
  };
  // The body "bye" is not JSON and still counts as success, because deletion looks at nothing but
  // the status on 200. The empty braces stand for a successful result without a value.
  const std::vector<Case> cases = {
      {"json body", json_reply(200, R"({"deleted":true})"), {}},
      {"plain body", json_reply(200, "bye"), {}},
      {"refused", json_reply(401, "{}"), std::unexpected(AccountError::refused())},
      {"service error", json_reply(500, R"({"error":"internal"})"), std::unexpected(AccountError::http("internal", 500))},
      {"echoed bearer", json_reply(500, R"({"error":"Authorization: Bearer id-token-1"})"),
       std::unexpected(AccountError::http("unknown", 500))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApiFlow flow(c.reply);
    ASSERT_TRUE(flow.runtime.block_on(delete_account(flow.recorder.reporter(), flow.api, flow.bearer)).has_value());
    EXPECT_EQ(flow.only_update(), (AccountUpdate{AccountUpdate::DeletionResult{c.expected}}));
    const auto requests = flow.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "DELETE");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer id-token-1");
  }
}

// Account answers are small documents: a huge one ends as an error once the limit has arrived,
// and the rest of it is never read.
TEST(AccountInfo, AnAnswerPastTheLimitIsAnErrorAndIsNotReadFurther) {
  struct Case {
    const char* name;
    unsigned status;
    std::size_t bytes;
    std::expected<Me, AccountError> expected;
  };
  // The limit itself is still allowed: that answer is read and judged by its status, giving
  // "unknown" with 400. One more byte is an error even with status 200.
  const std::vector<Case> cases = {
      {"400 MiB error answer", 400, std::size_t{400} << 20, std::unexpected(oversized_account_answer())},
      {"one byte past the limit", 200, ACCOUNT_ANSWER_LIMIT + 1, std::unexpected(oversized_account_answer())},
      {"exactly the limit", 400, ACCOUNT_ANSWER_LIMIT, std::unexpected(AccountError::http("unknown", 400))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpReply flood = json_reply(c.status, "x");
    flood.flood_bytes = c.bytes;
    vesk_runtime::Runtime runtime = *vesk_runtime::Runtime::start({.worker_threads = 1});
    // The server's lifetime of two minutes is longer than the 60 seconds the wait below may take.
    vesk_loopback::HttpServer server({.replies = {flood}, .lifetime = std::chrono::minutes(2)});
    auto http = build_account_http_client(runtime.handle());
    const AccountApi api = make_account_api(server.url(""), *http);
    const TokenCell bearer("id-token-1");
    auto result = runtime.block_on(request_me(api, bearer));
    // The outer result tells whether the coroutine completed, the inner one what the request
    // returned.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, c.expected);
    if (c.bytes < std::size_t{64} << 20) continue;  // may have arrived whole: its connection stays pooled
    // The client left the connection; what the server managed to write before it noticed is
    // bounded by the socket buffers, far below the answer's size.
    ASSERT_TRUE(server.wait_until(
        [](const auto&, const std::vector<vesk_loopback::HttpConnectionRecord>& connections) {
          return !connections.empty() && connections[0].ended;
        },
        std::chrono::seconds(60)));
    // 64 MiB leaves ample room for socket buffers and is still less than a sixth of the 400 MiB
    // offered, so reading the whole answer would fail here.
    EXPECT_LT(server.connections()[0].flood_written, std::size_t{64} << 20);
  }
  EXPECT_EQ(to_string(oversized_account_answer()), "unexpected answer from the service: answer larger than 1 MiB");
}

TEST(AccountInfo, TheTokenIsReadWhenTheRequestStarts) {
  ApiFlow flow(json_reply(200, R"({"user_id":"u-1"})"));
  // The cell is changed after the API was built but before the request starts, so a token captured
  // during setup would show up as the old value in the header.
  flow.bearer->set("id-token-2");
  ASSERT_TRUE(flow.runtime.block_on(request_me(*flow.api, *flow.bearer)).has_value());
  EXPECT_EQ(flow.server.requests().at(0).header("Authorization"), "Bearer id-token-2");
}

}  // namespace
}  // namespace murmel
