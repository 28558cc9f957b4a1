/*
 * Drives the account side of a dictation service by hand and checks tokens, stored sign-in,
 * schedule, view, notices and log lines after each step. An event goes straight into the handler;
 * background tasks talk to a scripted loopback server and put their reports in an inbox, and a
 * report has no effect until the test takes it out and hands it over. That makes the order of
 * sign-in, sign-out and late answers the test's own choice. Replies have to be scripted before the
 * step that sends the request, because an unscripted path answers 404. Time comes from a manual
 * clock, so due times are compared exactly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "app/service/account_events.h"
#include "app/service/tests/service_harness.h"
#include "app/state/ui_changes.h"

namespace murmel_app {
namespace {

using murmel::AccountError;
using murmel::AccountUpdate;
using murmel::TokenResponse;
using state::PasswordProblem;
using testing::AccountHarness;
using testing::json_reply;
using vesk_platform::PermissionState;
using namespace std::chrono_literals;

// Serves both as the failure given to the secret store and as the source of the error text in an
// expected notice, so the two can't drift apart.
const vesk_platform::SecretStoreError LOCKED{vesk_platform::SecretStoreError::Locked{}};

// Pins which part of an HTTP error decides when code and status disagree. Status 429 wins over the
// code "unauthorized", while "rate_limited" with 400 and "locked_out" with 403 are recognised by
// code alone. "mfa_required" has to be told apart before a 401 is taken as wrong credentials.
TEST(ClassifySignInFailure, EveryErrorHasItsClass) {
  struct Case {
    AccountError error;
    PasswordProblem expected;
  };
  const std::vector<Case> cases = {
      {AccountError::http("unauthorized", 401), PasswordProblem::Credentials},
      {AccountError::http("unauthorized", 429), PasswordProblem::RateLimited},
      {AccountError::http("rate_limited", 400), PasswordProblem::RateLimited},
      {AccountError::http("locked_out", 403), PasswordProblem::RateLimited},
      {AccountError::http("mfa_required", 401), PasswordProblem::BrowserRequired},
      {AccountError::http("not_found", 404), PasswordProblem::Unavailable},
      {AccountError::http("unknown", 500), PasswordProblem::Unavailable},
      {AccountError::unverified(), PasswordProblem::EmailVerificationRequired},
      {AccountError::network("refused"), PasswordProblem::Connection},
      {AccountError::declined(), PasswordProblem::Unavailable},
      {AccountError::expired(), PasswordProblem::Unavailable},
      {AccountError::signed_out(), PasswordProblem::Unavailable},
      {AccountError::refused(), PasswordProblem::Unavailable},
      {AccountError::unexpected("odd"), PasswordProblem::Unavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(murmel::to_string(c.error));
    EXPECT_EQ(classify_sign_in_failure(c.error), c.expected);
  }
}

// The delay is the lifetime less 300 seconds, raised to 30 if it falls below: 3600 gives 3300, 331
// gives 31, and 320 would give 20 and so becomes 30. A lifetime of 0 is handled like one of 3600.
// The largest 64-bit lifetime doesn't fit the signed count of seconds even after the subtraction,
// so the result has to stop at the maximum instead of wrapping to a negative delay.
TEST(TokenRefreshDelay, FiveMinutesEarlyAtLeastThirtySeconds) {
  const std::vector<std::pair<std::uint64_t, std::chrono::seconds>> cases = {
      {3600, 3300s}, {330, 30s}, {320, 30s}, {100, 30s}, {0, 3300s}, {301, 30s}, {331, 31s},
      {std::numeric_limits<std::uint64_t>::max(), std::chrono::seconds::max()},
  };
  for (const auto& [expires_in, delay] : cases) {
    SCOPED_TRACE(expires_in);
    EXPECT_EQ(token_refresh_delay(expires_in), delay);
  }
}

TEST(AcceptTokens, TheFirstSignInRebuildsTheEngineAndASecondDoesNot) {
  AccountHarness h;
  // Opening the service may already have built an engine, so builds are counted from here rather
  // than from zero.
  const int builds = *h.engine_builds;
  const auto start = h.clock->now();
  // The helper reports a finished browser sign-in and also handles the account information answer
  // that follows, which is why the request and the filled details can be checked right away.
  h.sign_in("id-1", "rt-1", 3600);
  EXPECT_TRUE(h.log.has("account: signed in"));
  EXPECT_TRUE(h.s().signed_in);
  EXPECT_EQ(h.s().token->get(), "id-1");
  EXPECT_EQ(h.stored_refresh(), "rt-1");
  EXPECT_EQ(h.s().token_refresh_at, start + 3300s);
  EXPECT_EQ(*h.engine_builds, builds + 1);
  EXPECT_EQ(h.refresh_menu_calls(true), 1);
  // The account information went out with the new bearer and filled the details.
  auto me = h.peer.requests_to("GET", "/v1/me");
  ASSERT_EQ(me.size(), 1u);
  EXPECT_EQ(me[0].header("Authorization"), "Bearer id-1");
  EXPECT_EQ(h.account().status, state::AccountStatus{state::SignedIn{}});
  EXPECT_EQ(h.account().details, (state::AccountDetails{"user-7"}));

  // A second sign-in a moment later: new tokens, the information fetched again at once, but no
  // second engine and no second menu.
  h.clock->advance(5s);
  h.sign_in("id-2", "rt-2", 330);
  EXPECT_EQ(h.s().token->get(), "id-2");
  EXPECT_EQ(h.stored_refresh(), "rt-2");
  // The lifetime of 330 seconds leaves exactly the 30-second minimum, counted from the moved
  // clock. The earlier due time of start + 3300s has to be replaced, not kept.
  EXPECT_EQ(h.s().token_refresh_at, start + 5s + 30s);
  EXPECT_EQ(*h.engine_builds, builds + 1);
  EXPECT_EQ(h.refresh_menu_calls(true), 1);
  // Only 5 seconds have passed, less than the 15-second spacing refresh_account_info keeps between
  // fetches; a sign-in isn't held back by it, since the account may be another one.
  EXPECT_EQ(h.peer.requests_to("GET", "/v1/me").size(), 2u);
}

TEST(AcceptTokens, WithoutARefreshTokenTheStoredOneStaysAndAStoreFailureIsANotice) {
  AccountHarness h;
  h.sign_in("id-1", "rt-1");
  // An answer may leave out the refresh token. The stored one then has to survive, or the next
  // refresh would have nothing to send.
  accept_tokens(h.s(), TokenResponse{"id-2", std::nullopt, 0});
  EXPECT_EQ(h.s().token->get(), "id-2");
  EXPECT_EQ(h.stored_refresh(), "rt-1");

  // From here the store refuses, so the new bearer can live in memory only. The user has to hear
  // of it, because the sign-in will not be there on the next start.
  h.secrets->fail_with(LOCKED);
  accept_tokens(h.s(), TokenResponse{"id-3", "rt-3", 0});
  // The sign-in counts for this run all the same.
  EXPECT_EQ(h.s().token->get(), "id-3");
  EXPECT_TRUE(h.s().signed_in);
  ASSERT_FALSE(h.notices().empty());
  EXPECT_EQ(h.notices().front(),
            "sign-in not kept: the keychain refused AccountRefresh: " + vesk_platform::to_string(LOCKED));
}

TEST(BrowserSignIn, TheDeviceCodeOpensThePageAndTheResultSignsIn) {
  AccountHarness h;
  h.peer.answer("POST", "/v1/oauth/device_authorization",
                json_reply(200, R"({"device_code":"dc","user_code":"ABCD-EFGH","verification_uri":"https://auth.test/device",
                   "verification_uri_complete":"https://auth.test/device?code=ABCD-EFGH","expires_in":600,"interval":0})"));
  h.peer.answer("POST", "/v1/oauth/token", json_reply(200, R"({"id_token":"id-9","refresh_token":"rt-9"})"));
  // The event starts a task that asks for the device code and then for the tokens, so both replies
  // are in place first. The task sends two reports, and each is handled separately below to look
  // at the state between them.
  h.handle(ServiceEvent::StartSignIn{});
  EXPECT_EQ(h.account().status, state::AccountStatus{state::SigningIn{}});

  // The first report brings the device code. Of the two addresses in the reply, the complete one,
  // which already contains the user code, is opened and kept for reopening.
  h.handle_next_report();
  EXPECT_EQ(h.s().pending_sign_in_url, "https://auth.test/device?code=ABCD-EFGH");
  EXPECT_EQ(h.opened->opened(), std::vector<std::string>{"https://auth.test/device?code=ABCD-EFGH"});
  EXPECT_EQ(h.account().status,
            (state::AccountStatus{state::SigningIn{"ABCD-EFGH", "https://auth.test/device?code=ABCD-EFGH"}}));
  h.handle(ServiceEvent::ReopenSignInPage{});
  EXPECT_EQ(h.opened->opened().size(), 2u);

  // The second report brings the tokens. It ends the attempt: the task and the pending address are
  // both cleared, so a later reopen has no old page to show.
  h.handle_next_report();
  EXPECT_TRUE(h.s().signed_in);
  EXPECT_EQ(h.s().token->get(), "id-9");
  EXPECT_FALSE(h.s().sign_in_task.has_value());
  EXPECT_FALSE(h.s().pending_sign_in_url.has_value());
}

TEST(BrowserSignIn, ResultsOfACancelledAttemptAreIgnored) {
  AccountHarness h;
  // The account service never answers the first attempt's request before it is cancelled.
  h.handle(ServiceEvent::StartSignIn{});
  // Kept before the cancel, because the late results below have to carry the number of the attempt
  // that was given up.
  const std::uint64_t first = h.s().sign_in_attempt;
  h.handle(ServiceEvent::CancelSignIn{});
  EXPECT_FALSE(h.s().sign_in_task.has_value());
  EXPECT_EQ(h.account(), state::AccountView{});
  h.handle(ServiceEvent::StartSignIn{});
  EXPECT_GT(h.s().sign_in_attempt, first);

  murmel::DeviceCode code{"dc", "OLD-CODE", "https://auth.test/old", std::nullopt, 600, 5};
  // report() stamps the current account generation, so these two pass that check and can be turned
  // away by their attempt number alone. Without it, the old page would open and the old tokens
  // would sign the user in during the second attempt.
  h.report({AccountUpdate::DeviceCode{code, first}});
  h.report({AccountUpdate::SignInResult{TokenResponse{"id-old", "rt-old", 0}, first}});
  EXPECT_FALSE(h.s().signed_in);
  EXPECT_EQ(h.s().token->get(), "");
  EXPECT_FALSE(h.s().pending_sign_in_url.has_value());
  EXPECT_TRUE(h.opened->opened().empty());
  EXPECT_EQ(h.stored_refresh(), std::nullopt);
  EXPECT_TRUE(h.s().sign_in_task.has_value());  // the new attempt runs on
}

TEST(BrowserSignIn, AFailureIsShownInTheSignInSection) {
  AccountHarness h;
  h.handle(ServiceEvent::StartSignIn{});
  // Stops the real task, so that the declined result handed in next is the outcome under test and
  // not whatever the server answers.
  h.s().sign_in_task->abort();
  h.report({AccountUpdate::SignInResult{std::unexpected(AccountError::declined()), h.s().sign_in_attempt}});
  const std::string text = murmel::to_string(AccountError::declined());
  EXPECT_TRUE(h.log.has("account: sign-in failed: " + text));
  EXPECT_EQ(h.account().problem, text);
  // A browser failure is shown as text in problem, a password failure as a class in
  // password_problem. Filling both would show one failure in two places.
  EXPECT_EQ(h.account().password_problem, std::nullopt);
  EXPECT_FALSE(h.s().sign_in_task.has_value());
}

TEST(BrowserSignIn, AnAddressTheOpenerRefusesIsShownForCopying) {
  AccountHarness h;
  // The harness opener passes a refused address on to the desktop opener's own check, so the
  // reason in the expected notice is the platform's real text. The address itself has to be in the
  // notice, as the user's remaining way to reach the page.
  open_sign_in_page(h.s(), "ftp://auth.test/device");
  ASSERT_FALSE(h.notices().empty());
  EXPECT_EQ(h.notices().front(),
            "open ftp://auth.test/device in your browser to sign in (links: invalid request: only http, https and "
            "mailto links are opened)");
}

TEST(StartSignIn, WithoutAnAccountClientItIsUnavailable) {
  AccountHarness h;
  // Without the client there is nothing to send the request with; the event has to end in a notice
  // before any task is created.
  h.s().oauth_client.reset();
  h.handle(ServiceEvent::StartSignIn{});
  EXPECT_EQ(h.notices(), std::vector<std::string>{"sign-in is unavailable in this build"});
  EXPECT_FALSE(h.s().sign_in_task.has_value());
}

TEST(PasswordSignIn, RequestsThatCannotStartSetAClassAndStartNothing) {
  struct Case {
    const char* name;
    std::string email;
    std::string password;
    bool without_client;
    std::optional<PasswordProblem> expected;
  };
  // Each row has one fault. The last one has a usable address and password, so its Unavailable can
  // come only from the absent client.
  const std::vector<Case> cases = {
      {"e-mail of spaces", " \t  ", "secret", false, PasswordProblem::Credentials},
      {"empty password", "a@b.test", "", false, PasswordProblem::Credentials},
      {"no account client", "a@b.test", "secret", true, PasswordProblem::Unavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AccountHarness h;
    if (c.without_client) h.s().oauth_client.reset();
    // The number has to stay as it is: a request turned down at the door must not count as an
    // attempt, or it would make the results of a real one look outdated.
    const std::uint64_t attempt = h.s().sign_in_attempt;
    h.handle(ServiceEvent::PasswordSignIn{c.email, c.password});
    EXPECT_EQ(h.account().password_problem, c.expected);
    EXPECT_FALSE(h.s().sign_in_task.has_value());
    EXPECT_FALSE(h.s().password_sign_in);
    EXPECT_EQ(h.s().sign_in_attempt, attempt);
  }
}

TEST(PasswordSignIn, IgnoredWhileSignedInOrWhileASignInRuns) {
  AccountHarness h;
  // A browser sign-in is left running here. The password request must not take a new attempt
  // number, since that would orphan the running one.
  h.handle(ServiceEvent::StartSignIn{});
  const std::uint64_t attempt = h.s().sign_in_attempt;
  h.handle(ServiceEvent::PasswordSignIn{"a@b.test", "secret"});
  EXPECT_EQ(h.s().sign_in_attempt, attempt);
  EXPECT_FALSE(h.s().password_sign_in);
  h.handle(ServiceEvent::CancelSignIn{});

  h.sign_in();
  // The whole view is compared afterwards, so a leftover pending mark or problem class shows up as
  // well as a started task.
  const state::AccountView before = h.account();
  h.handle(ServiceEvent::PasswordSignIn{"a@b.test", "secret"});
  EXPECT_FALSE(h.s().sign_in_task.has_value());
  EXPECT_EQ(h.account(), before);
}

TEST(PasswordSignIn, AFailureBecomesItsClassForTheAccountPage) {
  AccountHarness h;
  h.peer.answer("POST", "/v1/client/sign-in/password", json_reply(401, R"({"code":"unauthorized"})"));
  // The spaces around the address don't make it blank, so unlike an address of spaces this one
  // goes out to the server.
  h.handle(ServiceEvent::PasswordSignIn{"  a@b.test ", "wrong"});
  // The service's flag records that the running attempt is a password one, and the view's pending
  // mark follows it. Both have to fall when the answer comes, whatever it says, or the page would
  // stay waiting.
  EXPECT_TRUE(h.s().password_sign_in);
  EXPECT_TRUE(h.account().password_pending);
  h.handle_next_report();
  EXPECT_TRUE(h.log.has("account: native sign-in failed"));
  EXPECT_EQ(h.account().password_problem, PasswordProblem::Credentials);
  EXPECT_FALSE(h.account().password_pending);
  EXPECT_FALSE(h.s().password_sign_in);
  EXPECT_FALSE(h.s().sign_in_task.has_value());
  // The password reaches no log line.
  for (const std::string& line : h.log.lines()) EXPECT_EQ(line.find("wrong"), std::string::npos) << line;
}

// A refresh against the loopback account service, from a start with a stored refresh token.
TEST(TokenRefresh, AStoredSignInIsRefreshedOnceAndTheAnswerDecides) {
  struct Case {
    const char* name;
    vesk_loopback::HttpReply reply;
    bool signed_in;
    std::string bearer;
    std::optional<std::string> stored;
    std::optional<std::chrono::seconds> next_refresh;
    std::optional<std::string> notice;
  };
  // Success moves the due time to 3600 - 300 = 3300 seconds ahead. A 503 says nothing about the
  // token, so it is kept and tried again after 30 seconds, still signed out. Only invalid_grant
  // means the token is spent: it is deleted, no retry is planned and the user is told.
  const std::vector<Case> cases = {
      {"tokens", json_reply(200, R"({"id_token":"id-2","refresh_token":"rt-2","expires_in":3600})"), true, "id-2",
       "rt-2", 3300s, std::nullopt},
      {"unavailable: retried while the token is held", json_reply(503, "busy"), false, "", "rt-1", 30s, std::nullopt},
      {"invalid_grant signs out", json_reply(400, R"({"error":"invalid_grant"})"), false, "", std::nullopt,
       std::nullopt, "signed out: sign in again to dictate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AccountHarness h("rt-1");
    h.peer.answer("POST", "/v1/oauth/token", c.reply);
    h.peer.answer("GET", "/v1/me", json_reply(200, R"({"user_id":"u"})"));
    const auto start = h.clock->now();
    // A refresh token kept from an earlier run makes a refresh due at once. Until it is answered
    // the service holds a token but does not count as signed in.
    ASSERT_EQ(h.s().token_refresh_at, start);
    start_token_refresh(h.s());
    // Starting takes the due time away and raises the flag together, so the same due time can't
    // start a second request. The handled result sets the next due time, if there is to be one.
    EXPECT_TRUE(h.s().refresh_in_flight);
    EXPECT_FALSE(h.s().token_refresh_at.has_value());
    start_token_refresh(h.s());  // one is in flight: nothing more
    h.handle_next_report();
    EXPECT_FALSE(h.s().refresh_in_flight);
    const auto grants = h.peer.requests_to("POST", "/v1/oauth/token");
    // One request after two calls to start_token_refresh shows that the second call returned
    // early. If the server replaces refresh tokens on use, a doubled request could spend the same
    // one twice.
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_NE(grants[0].body.find("refresh_token=rt-1"), std::string::npos);
    EXPECT_EQ(h.s().signed_in, c.signed_in);
    // The log says when the stored sign-in was taken up; a run without windows shows nothing else.
    EXPECT_EQ(h.log.has("account: signed in"), c.signed_in);
    EXPECT_EQ(h.s().token->get(), c.bearer);
    EXPECT_EQ(h.stored_refresh(), c.stored);
    if (c.next_refresh) {
      EXPECT_EQ(h.s().token_refresh_at, start + *c.next_refresh);
    } else {
      EXPECT_FALSE(h.s().token_refresh_at.has_value());
    }
    if (c.notice) {
      EXPECT_EQ(h.notices().front(), *c.notice);
    }
    // The engine built for the restored sign-in reads its bearer from the cell the refresh filled,
    // so the first dictation's requests carry the new token.
    ASSERT_EQ(h.engine_access->has_value(), c.signed_in);
    if (c.signed_in) {
      EXPECT_EQ(murmel::current_bearer_token(*(*h.engine_access)->token_cell), c.bearer);
    }
  }
}

TEST(TokenRefresh, AFailedRefreshRetriesOnlyWhileSignedInOrHoldingAToken) {
  {
    AccountHarness h;
    h.sign_in();
    const auto now = h.clock->now();
    // Set by hand because no refresh task runs here; the handled failure has to clear it, or no
    // later refresh could start.
    h.s().refresh_in_flight = true;
    h.report({AccountUpdate::RefreshResult{std::unexpected(AccountError::http("unknown", 503))}});
    EXPECT_TRUE(h.s().signed_in);
    EXPECT_FALSE(h.s().refresh_in_flight);
    EXPECT_EQ(h.s().token_refresh_at, now + 30s);
    EXPECT_TRUE(h.log.has("account: refresh failed: " + murmel::to_string(AccountError::http("unknown", 503))));
  }
  {
    // Never signed in and without a stored token: a retry would have nothing to send, so a failure
    // plans none. The 503 row of the previous test is the other side, where a held token is enough
    // for a retry.
    AccountHarness h;
    h.report({AccountUpdate::RefreshResult{std::unexpected(AccountError::network("refused"))}});
    EXPECT_FALSE(h.s().token_refresh_at.has_value());
  }
}

TEST(TokenRefresh, ADueRefreshWithoutAStoredTokenSignsOut) {
  AccountHarness h;
  h.sign_in();
  // Takes the token out of the key store behind the session's back, leaving signed_in set. The due
  // refresh then finds nothing to send and ends the session itself, without a request.
  ASSERT_TRUE(h.s().keys->set(SecretKind::AccountRefresh, std::nullopt).has_value());
  start_token_refresh(h.s());
  EXPECT_FALSE(h.s().refresh_in_flight);
  EXPECT_FALSE(h.s().signed_in);
  EXPECT_EQ(h.notices().front(), "signed out: sign in again to dictate");
  // Signed out, a due refresh has nothing to do.
  start_token_refresh(h.s());
  EXPECT_EQ(h.notices().size(), 1u);
}

// A refresh answered only after the user signed out must not sign the user back in.
TEST(TokenRefresh, ARefreshThatEndsAfterSignOutIsDropped) {
  AccountHarness h;
  h.sign_in("id-1", "rt-1");
  h.peer.answer("POST", "/v1/oauth/revoke", json_reply(200, "{}"));
  vesk_loopback::HttpReply late = json_reply(200, R"({"id_token":"id-late","refresh_token":"rt-late"})");
  // The reply is held back so that the sign-out can happen while the request is open.
  late.delay = 200ms;
  h.peer.answer("POST", "/v1/oauth/token", late);
  start_token_refresh(h.s());
  // Makes sure the refresh has really gone out before the sign-out; otherwise the test might only
  // show that an unsent request was dropped.
  ASSERT_TRUE(h.peer.wait_for("POST", "/v1/oauth/token", 1));

  h.handle(ServiceEvent::SignOut{});
  EXPECT_TRUE(h.log.has("account: signed out"));
  // The refresh result reaches the service only after the sign-out, whenever the reply came.
  h.handle_next<AccountUpdate::RefreshResult>();
  EXPECT_FALSE(h.s().signed_in);
  EXPECT_EQ(h.s().token->get(), "");
  // The token has to be gone from the service's own keys and from the store behind them. If either
  // kept it, this run or the next start could sign in again.
  EXPECT_EQ(h.s().keys->get(SecretKind::AccountRefresh), nullptr);
  EXPECT_EQ(h.stored_refresh(), std::nullopt);
  EXPECT_FALSE(h.s().token_refresh_at.has_value());
  EXPECT_FALSE(h.s().refresh_in_flight);
  // The revocation is sent in the background, so its arrival has to be waited for before its body
  // is read. It must name the old token even though the local copy is already deleted.
  ASSERT_TRUE(h.peer.wait_for("POST", "/v1/oauth/revoke", 1));
  EXPECT_NE(h.peer.requests_to("POST", "/v1/oauth/revoke")[0].body.find("token=rt-1"), std::string::npos);

  // A new sign-in refreshes as usual.
  h.sign_in("id-3", "rt-3");
  h.peer.answer("POST", "/v1/oauth/token", json_reply(200, R"({"id_token":"id-4"})"));
  // Earlier sign-ins have already logged this line, so asking whether it exists would prove
  // nothing; the count shows whether the refresh added another.
  const auto signed_in_lines = [&] {
    const auto lines = h.log.lines();
    return std::count(lines.begin(), lines.end(), "account: signed in");
  };
  const auto before = signed_in_lines();
  start_token_refresh(h.s());
  EXPECT_TRUE(h.s().refresh_in_flight);
  h.handle_next<AccountUpdate::RefreshResult>();
  EXPECT_EQ(h.s().token->get(), "id-4");
  EXPECT_EQ(signed_in_lines(), before) << "a refresh of a session already signed in";
}

TEST(AccountGeneration, LateResultsOfAnEndedSessionChangeNothing) {
  AccountHarness h;
  h.sign_in("id-1", "rt-1");
  // Read before the sign-out, as the stamp the ended session's tasks would still carry.
  const std::uint64_t ended = h.s().account_generation;
  sign_out(h.s(), std::nullopt);
  h.sign_in("id-2", "rt-2");
  const state::AccountView view = h.account();
  // Each of these would do harm if accepted: the deletion and the signed-out refresh would end the
  // new session, and the information would put another user into its details. They are built by
  // hand because report() would stamp them with the current generation.
  h.handle(ServiceEvent::AccountReport{{AccountUpdate::DeletionResult{{}}}, ended});
  h.handle(ServiceEvent::AccountReport{{AccountUpdate::AccountInfo{murmel::Me{"someone-else"}}}, ended});
  h.handle(ServiceEvent::AccountReport{{AccountUpdate::RefreshResult{std::unexpected(AccountError::signed_out())}}, ended});
  EXPECT_TRUE(h.s().signed_in);
  EXPECT_EQ(h.s().token->get(), "id-2");
  EXPECT_EQ(h.stored_refresh(), "rt-2");
  EXPECT_EQ(h.account(), view);
}

TEST(SignOut, WhileSignedOutTheMenuAndEngineStayAsTheyAre) {
  // Holds a stored token whose refresh hasn't been answered, so it isn't signed in. Signing out
  // still has to wipe the bearer and the stored token, but the menu and engine already match the
  // signed-out state and are left alone.
  AccountHarness h("rt-1");
  const int builds = *h.engine_builds;
  h.s().token->set("stale");
  sign_out(h.s(), std::nullopt);
  EXPECT_EQ(h.s().token->get(), "");
  EXPECT_EQ(h.stored_refresh(), std::nullopt);
  EXPECT_EQ(*h.engine_builds, builds);
  EXPECT_EQ(h.refresh_menu_calls(false), 0);
  EXPECT_TRUE(h.notices().empty());
}

TEST(SignOut, SignedInItResetsTheAccountRefreshesTheMenuAndRebuilds) {
  AccountHarness h;
  h.sign_in();
  const int builds = *h.engine_builds;
  h.handle(ServiceEvent::SignOut{});
  EXPECT_EQ(h.account(), state::AccountView{});
  EXPECT_EQ(h.refresh_menu_calls(false), 1);
  // The engine was built with access to the speech service for this account, so it has to be
  // replaced once the session ends.
  EXPECT_EQ(*h.engine_builds, builds + 1);
  EXPECT_TRUE(h.notices().empty());
}

// Every way of signing out tells the user when the keyring kept the refresh token.
TEST(SignOut, AKeyringThatKeepsTheTokenIsANotice) {
  enum class Caller { SignOutEvent, RefusedRefresh, Deletion, DueWithoutClient };
  for (Caller caller : {Caller::SignOutEvent, Caller::RefusedRefresh, Caller::Deletion, Caller::DueWithoutClient}) {
    SCOPED_TRACE(static_cast<int>(caller));
    AccountHarness h;
    h.sign_in();
    // Set after the sign-in, so that rt-1 is already stored and it is the removal that fails.
    h.secrets->fail_with(LOCKED);
    switch (caller) {
      case Caller::SignOutEvent:
        h.handle(ServiceEvent::SignOut{});
        break;
      case Caller::RefusedRefresh:
        h.report({AccountUpdate::RefreshResult{std::unexpected(AccountError::signed_out())}});
        break;
      case Caller::Deletion:
        h.report({AccountUpdate::DeletionResult{{}}});
        break;
      // A due refresh with no client to send it signs out as well, and so needs the same notice.
      case Caller::DueWithoutClient:
        h.s().oauth_client.reset();
        start_token_refresh(h.s());
        break;
    }
    // The session ends even though the keyring refused; a stuck keyring must not hold the user
    // signed in.
    EXPECT_FALSE(h.s().signed_in);
    ASSERT_FALSE(h.notices().empty());
    EXPECT_EQ(h.notices().front(),
              "Murmel could not remove your sign-in from this computer's keyring. Sign out again, or remove it in "
              "your keyring app.");
    // The failure has to be lifted before reading, because stored_refresh reports a failed load as
    // no token. The token still being there shows that the notice told the truth.
    h.secrets->fail_with(std::nullopt);
    EXPECT_EQ(h.stored_refresh(), "rt-1");
  }
}

TEST(AccountDeletion, ThePromptOpensOnlyWhenSignedInAndCloses) {
  AccountHarness h;
  h.handle(ServiceEvent::ConfirmAccountDeletion{});
  EXPECT_EQ(h.account().deletion, state::DeletionPrompt::Idle);
  // Deleting needs the open prompt as well as a session. The log line stands in for the request
  // here: its absence shows that none was begun.
  h.handle(ServiceEvent::DeleteAccount{});
  EXPECT_FALSE(h.log.has("account: deletion requested"));

  h.sign_in();
  h.handle(ServiceEvent::DeleteAccount{});  // no prompt yet
  EXPECT_FALSE(h.log.has("account: deletion requested"));
  h.handle(ServiceEvent::ConfirmAccountDeletion{});
  EXPECT_EQ(h.account().deletion, state::DeletionPrompt::Confirm);
  h.handle(ServiceEvent::DismissAccountDeletion{});
  EXPECT_EQ(h.account().deletion, state::DeletionPrompt::Idle);
}

TEST(AccountDeletion, TheAnswerDecidesWhatTheUserSees) {
  struct Case {
    const char* name;
    vesk_loopback::HttpReply reply;
    bool signed_in;
    std::optional<std::string> message;
    bool refresh_now;
  };
  // A 401 means the bearer is out of date, so a refresh is made due at once and a second try can
  // work. For a 200 the status alone decides: the body isn't JSON, and the account still counts as
  // deleted.
  const std::vector<Case> cases = {
      {"unavailable", json_reply(503, "{}"), true, "Account deletion is not available right now. Nothing was deleted.",
       false},
      {"token expired", json_reply(401, "{}"), true, "Sign in again, then try once more.", true},
      {"another failure", json_reply(500, R"({"error":{"code":"internal"}})"), true,
       "The account was not fully deleted. Try again; if you can't sign in, email us at support@murmel.ai.", false},
      {"deleted", json_reply(200, "not json"), false, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AccountHarness h;
    h.sign_in("id-1");
    h.peer.answer("DELETE", "/v1/me", c.reply);
    h.handle(ServiceEvent::ConfirmAccountDeletion{});
    h.handle(ServiceEvent::DeleteAccount{});
    EXPECT_TRUE(h.log.has("account: deletion requested"));
    EXPECT_EQ(h.account().deletion, state::DeletionPrompt::Deleting);
    const auto now = h.clock->now();
    h.handle_next_report();
    EXPECT_EQ(h.peer.requests_to("DELETE", "/v1/me").at(0).header("Authorization"), "Bearer id-1");
    EXPECT_EQ(h.s().signed_in, c.signed_in);
    if (c.signed_in) {
      // After a failure the prompt returns to Confirm rather than Idle, so the message is shown
      // where the user can try again.
      EXPECT_EQ(h.account().deletion, state::DeletionPrompt::Confirm);
      EXPECT_EQ(h.account().delete_problem, c.message);
      EXPECT_EQ(h.stored_refresh(), "rt-1");
      // The sign-in set the due time 3300 seconds ahead and the clock hasn't moved, so the two are
      // equal only if the answer pulled the refresh forward to now.
      EXPECT_EQ(h.s().token_refresh_at == now, c.refresh_now);
    } else {
      EXPECT_TRUE(h.log.has("account: deleted"));
      EXPECT_EQ(h.account(), state::AccountView{});
      EXPECT_EQ(h.notices().front(), "Your account was deleted. Your history on this computer was kept.");
      EXPECT_EQ(h.stored_refresh(), std::nullopt);
    }
  }
}

TEST(AccountInformation, FetchedAtMostEvery15SecondsAndA401RefreshesAtOnce) {
  AccountHarness h;
  h.sign_in();
  const auto first = h.clock->now();
  ASSERT_EQ(h.s().account_info_at, first);
  h.clock->advance(10s);
  // At 10 seconds the call is ignored and must leave account_info_at alone; moving it would let
  // frequent calls put off the next fetch without end. At exactly 15 seconds the fetch is allowed
  // again.
  refresh_account_info(h.s());
  EXPECT_EQ(h.s().account_info_at, first);
  h.clock->advance(5s);
  h.peer.answer("GET", "/v1/me", json_reply(401, "{}"));
  refresh_account_info(h.s());
  EXPECT_EQ(h.s().account_info_at, first + 15s);
  h.handle_next_report();
  EXPECT_EQ(h.peer.requests_to("GET", "/v1/me").size(), 2u);
  EXPECT_EQ(h.s().token_refresh_at, first + 15s);

  // With a refresh already running, a 401 leaves the schedule alone; other errors are logged.
  h.s().token_refresh_at.reset();
  h.s().refresh_in_flight = true;
  h.report({AccountUpdate::AccountInfo{std::unexpected(AccountError::refused())}});
  EXPECT_FALSE(h.s().token_refresh_at.has_value());
  h.report({AccountUpdate::AccountInfo{std::unexpected(AccountError::http("not_found", 404))}});
  EXPECT_TRUE(h.log.has("account: account information not loaded: " +
                        murmel::to_string(AccountError::http("not_found", 404))));
}

TEST(AccountInformation, NothingIsFetchedWhileSignedOut) {
  AccountHarness h;
  refresh_account_info(h.s());
  // This time is set when a fetch starts, so its absence shows that none did, without waiting for
  // a request that shouldn't come.
  EXPECT_FALSE(h.s().account_info_at.has_value());
}

TEST(CheckPermissions, LogsNewGrantsAndPollsUntilBothAreGranted) {
  struct Case {
    const char* name;
    bool had_accessibility;
    bool had_input_monitoring;
    PermissionState accessibility;
    PermissionState input_monitoring;
    std::vector<std::string> lines;
    bool poll_again;
  };
  // A line is logged only for a change from missing to granted, so the revoked row logs nothing
  // yet starts polling again. NotDetermined counts as not granted, just like Denied.
  const std::vector<Case> cases = {
      {"both granted already", true, true, PermissionState::Granted, PermissionState::Granted, {}, false},
      {"both newly granted", false, false, PermissionState::Granted, PermissionState::Granted,
       {"permissions: accessibility granted", "permissions: input monitoring granted"}, false},
      {"one still missing", false, false, PermissionState::Denied, PermissionState::Granted,
       {"permissions: input monitoring granted"}, true},
      {"one revoked", true, true, PermissionState::Granted, PermissionState::NotDetermined, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AccountHarness h;
    // check_permissions compares the probes with what the shared state last showed, so the earlier
    // grants are planted there and the present ones in the probes.
    h.shared->publish([&](state::UiState& s) {
      s.permissions.accessibility = c.had_accessibility;
      s.permissions.input_monitoring = c.had_input_monitoring;
    });
    h.permissions->accessibility = c.accessibility;
    h.permissions->input_monitoring = c.input_monitoring;
    // Lines logged while the service was opened are left out by comparing only what comes after
    // this point.
    const std::size_t before = h.log.lines().size();
    check_permissions(h.s());
    const auto lines = h.log.lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()), c.lines);
    if (c.poll_again) {
      EXPECT_EQ(h.s().permission_check_at, h.clock->now() + 1s);
    } else {
      EXPECT_FALSE(h.s().permission_check_at.has_value());
    }
    const state::Permissions shown = h.shared->snapshot().permissions;
    EXPECT_EQ(shown.accessibility, c.accessibility == PermissionState::Granted);
    EXPECT_EQ(shown.input_monitoring, c.input_monitoring == PermissionState::Granted);
  }
}

TEST(OpenPrivacyPane, TheDesktopRefusesTheSettingsAddressAndTheUserIsTold) {
  // Pins the number each pane is asked for by; reordering the names would send the user to the
  // wrong pane.
  const std::vector<std::pair<std::uint8_t, std::string>> panes = {
      {0, "Microphone"}, {1, "Accessibility"}, {2, "InputMonitoring"}};
  for (const auto& [pane, name] : panes) {
    SCOPED_TRACE(name);
    AccountHarness h;
    open_privacy_pane(h.s(), pane);
    EXPECT_TRUE(h.log.has("permissions: opening the " + name + " pane"));
    EXPECT_EQ(h.notices(), std::vector<std::string>{"The desktop settings could not be opened: links: invalid request: "
                                                    "only http, https and mailto links are opened"});
  }
}

TEST(ServiceReaders, OverlayPhaseAndMicrophoneCheckNames) {
  state::SharedUiState shared;
  EXPECT_EQ(overlay_phase(shared), 0);
  state::set_overlay_finishing(shared);
  EXPECT_EQ(overlay_phase(shared), 2);
  // The position in this list is the byte the reader is given, so a new name belongs at the end.
  const std::vector<std::string_view> names = {"Unknown", "Working", "SilenceSeen", "Denied"};
  for (std::uint8_t check = 0; check < names.size(); ++check) EXPECT_EQ(microphone_check_name(check), names[check]);
}

// Both bytes are the first past the last name: checks run from 0 to 3 and panes from 0 to 2. The
// suite name ends in DeathTest because GoogleTest runs such suites before the others.
TEST(ServiceReadersDeathTest, BytesWithoutANameAreMisuse) {
  EXPECT_DEATH(microphone_check_name(4), "microphone check 4 does not exist");
  EXPECT_DEATH(privacy_pane_name(3), "privacy pane 3 does not exist");
}

}  // namespace
}  // namespace murmel_app
