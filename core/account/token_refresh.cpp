/*
 * Posts the refresh grant and the revocation as forms through post_form and turns the grant's
 * answer into tokens or an AccountError. oauth_refresh wraps refresh_tokens and hands its result,
 * good or bad, to the reporter.
 */
#include "core/account/token_refresh.h"

#include <string>
#include <utility>
#include <vector>

namespace murmel {

boost::asio::awaitable<std::expected<TokenResponse, AccountError>> refresh_tokens(const OAuthClient& client,
                                                                                  const TokenCell& refresh_token) {
  // Copied once, so the value sent and the value searched for in errors are the same even if the
  // cell changes while the request is suspended.
  const std::string token = refresh_token.get();
  std::vector<std::pair<std::string, std::string>> pairs = {
      {"grant_type", "refresh_token"}, {"refresh_token", token}, {"client_id", client.client_id}};
  auto reply = co_await post_form(client, TOKEN_PATH, std::move(pairs));
  if (!reply) co_return std::unexpected(without_secret(reply.error(), token));
  if (reply->status == 200) {
    auto tokens = parse_token_response(reply->body);
    if (!tokens) co_return std::unexpected(without_secret(tokens.error(), token));
    co_return tokens;
  }
  const std::optional<OAuthError> oauth = parse_oauth_error(reply->body);
  // Checked before the general mapping, which would otherwise turn it into an ordinary service
  // error.
  if (oauth && oauth->error == "invalid_grant") co_return std::unexpected(AccountError::signed_out());
  co_return std::unexpected(without_secret(parse_account_error_body(reply->body, reply->status), token));
}

boost::asio::awaitable<void> oauth_refresh(AccountReporter report, std::shared_ptr<const OAuthClient> client,
                                           SharedTokenCell refresh_token) {
  // refresh_tokens takes references; the shared pointers in this coroutine's frame keep both
  // objects alive across the wait.
  auto result = co_await refresh_tokens(*client, *refresh_token);
  report(AccountUpdate{AccountUpdate::RefreshResult{std::move(result)}});
}

boost::asio::awaitable<void> oauth_revoke(std::shared_ptr<const OAuthClient> client, SharedTokenCell refresh_token) {
  std::vector<std::pair<std::string, std::string>> pairs = {{"token", refresh_token->get()},
                                                            {"client_id", client->client_id}};
  // Nothing is retried, logged or reported: the sign-out has already happened locally.
  auto ignored = co_await post_form(*client, REVOKE_PATH, std::move(pairs));
  (void)ignored;
}

}  // namespace murmel
