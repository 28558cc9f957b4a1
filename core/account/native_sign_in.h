#pragma once
// The password sign-in: e-mail and password give an identity session, which approves a device
// code of the application's own; polling that code ends with the same tokens as the browser
// sign-in. Every request goes through a client of its own that names itself NATIVE_USER_AGENT.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "core/account/account_update.h"
#include "core/account/device_sign_in.h"

namespace murmel {

// Sends one request of this flow and reads the answer: 200 gives the body; another status is Http
// by the password endpoints' rule; a failure to send or read is Network "native account request failed".
boost::asio::awaitable<std::expected<std::string, AccountError>> native_request(const vesk_net::HttpClient& http,
                                                                               vesk_net::HttpRequest request);

// The task: reports one SignInResult with `attempt` (nothing when aborted). `email` is sent with
// its surrounding white space removed, `password` exactly as given. Runs on the engine runtime.
boost::asio::awaitable<void> native_sign_in(AccountReporter report, std::shared_ptr<const OAuthClient> client,
                                            std::string email, std::string password, std::uint64_t attempt,
                                            PollTiming timing = {});

}  // namespace murmel
