#pragma once
// The browser sign-in: the OAuth 2.0 device authorization grant against the account service.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>

#include "core/account/account_client.h"
#include "core/account/account_messages.h"
#include "core/account/account_update.h"
#include "framework/base/clock.h"

namespace murmel {

// The clock that decides the code's deadline and the wait between polls; tests drive both by hand.
struct PollTiming {
  std::shared_ptr<const vesk::Clock> clock = vesk::system_clock();
  std::function<boost::asio::awaitable<void>(std::chrono::steady_clock::duration)> sleep;  // empty: a runtime timer
};

// Asks for a device code. Not 200: ServiceCode by the OAuth error-body rule.
boost::asio::awaitable<std::expected<DeviceCode, AccountError>> oauth_device_start(const OAuthClient& client);

// Polls the token endpoint until the user has confirmed, declined or the code has expired. The
// first request goes out one interval after the start; the deadline is checked after every wait,
// so no request starts after it. Each "slow_down" adds the client's step to the interval.
boost::asio::awaitable<std::expected<TokenResponse, AccountError>> oauth_poll_token(const OAuthClient& client,
                                                                                    const DeviceCode& code,
                                                                                    PollTiming timing = {});

// The account service hands these addresses to the system opener: only https, or http to this
// computer, is shown.
inline constexpr std::string_view INSECURE_VERIFICATION_ADDRESS = "the account service sent an address that is not https";

// The browser sign-in task: reports the DeviceCode update (after checking both verification
// addresses) and then one SignInResult, each with `attempt`. Aborted, it stops at its next wait
// and reports nothing more.
boost::asio::awaitable<void> device_sign_in(AccountReporter report, std::shared_ptr<const OAuthClient> client,
                                            std::uint64_t attempt, PollTiming timing = {});

}  // namespace murmel
