/*
 * Runs the browser sign-in: it obtains a device code, checks its addresses, reports it and then
 * polls for tokens. device_sign_in drives the steps and turns a failure in any of them into a
 * SignInResult. oauth_device_start and oauth_poll_token return their outcome without reporting, so
 * another sign-in can reuse them. Times taken from the service's answers are clamped or added with
 * saturation, so a huge number cannot wrap into a short wait or an early deadline.
 */
#include "core/account/device_sign_in.h"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/speech/endpoint.h"
#include "framework/base/saturating.h"
#include "framework/runtime/deadline.h"

namespace murmel {
namespace {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// A wait of `seconds`, at most the longest the clock can hold.
std::chrono::steady_clock::duration wait_of(std::uint64_t seconds) {
  constexpr auto longest =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::duration::max()).count();
  // The comparison is made on the unsigned value before the cast, because a number above the
  // signed range would otherwise turn into a negative wait.
  if (seconds >= static_cast<std::uint64_t>(longest)) return std::chrono::steady_clock::duration::max();
  return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(seconds));
}

boost::asio::awaitable<void> wait(const PollTiming& timing, std::uint64_t seconds) {
  if (timing.sleep) {
    co_await timing.sleep(wait_of(seconds));
  } else {
    co_await vesk_runtime::sleep_for(wait_of(seconds));
  }
}

}  // namespace

boost::asio::awaitable<std::expected<DeviceCode, AccountError>> oauth_device_start(const OAuthClient& client) {
  FormPairs pairs = {{"client_id", client.client_id}, {"scope", std::string(OAUTH_SCOPE)}};
  auto reply = co_await post_form(client, DEVICE_AUTHORIZATION_PATH, std::move(pairs));
  if (!reply) co_return std::unexpected(reply.error());
  if (reply->status != 200) co_return std::unexpected(parse_account_error_body(reply->body, reply->status));
  co_return read_account_message<DeviceCode>(reply->body);
}

boost::asio::awaitable<std::expected<TokenResponse, AccountError>> oauth_poll_token(const OAuthClient& client,
                                                                                    const DeviceCode& code,
                                                                                    PollTiming timing) {
  // The deadline counts from the start of polling, not from when the code was issued. Saturation
  // leaves a very large expires_in as a far deadline instead of one in the past.
  const auto deadline = vesk::add_saturating(timing.clock->now(), std::chrono::duration<std::uint64_t>(code.expires_in));
  // A negative step counts as zero, since the cast to unsigned would make it enormous. With an
  // interval of 5 and a step of 5, two slow_down answers lengthen the wait to 10 and then 15
  // seconds.
  const auto step = static_cast<std::uint64_t>(std::max<std::int64_t>(client.slow_down_step.count(), 0));
  std::uint64_t interval = code.interval.value_or(DEFAULT_POLL_INTERVAL_SECONDS);
  for (;;) {
    co_await wait(timing, interval);
    // Reaching the deadline exactly already counts as expired. With an interval of 5 and a
    // lifetime of 10 seconds, a request goes out after the first wait, and the second wait ends as
    // expired without one.
    if (timing.clock->now() >= deadline) co_return std::unexpected(AccountError::expired());
    FormPairs pairs = {{"grant_type", std::string(DEVICE_CODE_GRANT)},
                       {"device_code", code.device_code},
                       {"client_id", client.client_id}};
    auto reply = co_await post_form(client, TOKEN_PATH, std::move(pairs));
    // The device code is the credential this form spends: an answer that repeats it keeps it out.
    if (!reply) co_return std::unexpected(without_secret(reply.error(), code.device_code));
    if (reply->status == 200) {
      auto tokens = parse_token_response(reply->body);
      if (!tokens) co_return std::unexpected(without_secret(tokens.error(), code.device_code));
      co_return tokens;
    }
    // Two OAuth codes keep the loop going and two end it with an error of their own. Other codes,
    // and bodies without a string "error", fall through to the general error below.
    if (const std::optional<OAuthError> oauth = parse_oauth_error(reply->body)) {
      if (oauth->error == "authorization_pending") continue;
      if (oauth->error == "slow_down") {
        interval = vesk::add_u64_saturating(interval, step);
        continue;
      }
      if (oauth->error == "expired_token") co_return std::unexpected(AccountError::expired());
      if (oauth->error == "access_denied") co_return std::unexpected(AccountError::declined());
    }
    co_return std::unexpected(without_secret(parse_account_error_body(reply->body, reply->status), code.device_code));
  }
}

boost::asio::awaitable<void> device_sign_in(AccountReporter report, std::shared_ptr<const OAuthClient> client,
                                            std::uint64_t attempt, PollTiming timing) {
  auto code = co_await oauth_device_start(*client);
  if (!code) {
    report(AccountUpdate{AccountUpdate::SignInResult{std::unexpected(code.error()), attempt}});
    co_return;
  }
  // Both addresses go to the system opener; an address of another scheme, or plain http to
  // another computer, ends the sign-in unopened.
  const bool secure = is_https_or_local_http(code->verification_uri) &&
                      (!code->verification_uri_complete || is_https_or_local_http(*code->verification_uri_complete));
  if (!secure) {
    report(AccountUpdate{AccountUpdate::SignInResult{
        std::unexpected(AccountError::unexpected(std::string(INSECURE_VERIFICATION_ADDRESS))), attempt}});
    co_return;
  }
  // Reported before polling starts, since the user needs the code to confirm it. The update gets a
  // copy because polling still uses the original.
  report(AccountUpdate{AccountUpdate::DeviceCode{*code, attempt}});
  auto tokens = co_await oauth_poll_token(*client, *code, std::move(timing));
  report(AccountUpdate{AccountUpdate::SignInResult{std::move(tokens), attempt}});
}

}  // namespace murmel
