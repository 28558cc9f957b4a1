#pragma once
// The two tasks that spend the refresh token: the refresh grant, which buys the next bearer token,
// and the revocation at sign-out, whose answer nobody waits for.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>

#include "core/account/account_client.h"
#include "core/account/account_messages.h"
#include "core/account/account_update.h"
#include "core/speech/token_cell.h"

namespace murmel {

// One refresh grant with the token read from `refresh_token` at the start. "invalid_grant" is
// SignedOut; any other error answer is ServiceCode by the OAuth error-body rule. A code or text
// that repeats the refresh token sent, in any form, is replaced (without_secret), so a service
// that echoes the request cannot carry the secret into a log line or a notice.
boost::asio::awaitable<std::expected<TokenResponse, AccountError>> refresh_tokens(const OAuthClient& client,
                                                                                  const TokenCell& refresh_token);

// The refresh task: reports exactly one RefreshResult.
boost::asio::awaitable<void> oauth_refresh(AccountReporter report, std::shared_ptr<const OAuthClient> client,
                                           SharedTokenCell refresh_token);

// The revocation task: posts the token once and drops the answer, whatever it is. It holds its own
// reference to the cell, so a sign-out that forgets the token meanwhile does not disturb it.
boost::asio::awaitable<void> oauth_revoke(std::shared_ptr<const OAuthClient> client, SharedTokenCell refresh_token);

}  // namespace murmel
