/*
 * Sends an authenticated GET or DELETE to one account path and turns the answer into a value or an
 * AccountError. Both request functions copy the bearer token, send through bearer_request and let
 * error_of judge the outcome before treating it as a success. The two tasks wrap them and hand the
 * result, good or bad, to the reporter as a single update.
 */
#include "core/account/account_info.h"

#include <string>
#include <utility>

namespace murmel {
namespace {

// The token is copied out when the request is built, so a refresh that lands meanwhile does not
// change a request already under way. An error that repeats the token sent is withheld.
boost::asio::awaitable<std::expected<AccountReply, AccountError>> bearer_request(const AccountApi& api,
                                                                                 const std::string& token,
                                                                                 std::string method) {
  vesk_net::HttpRequest request;
  request.method = std::move(method);
  request.url = api.base_url + std::string(ME_PATH);
  request.headers.push_back({"Authorization", "Bearer " + token});
  auto reply = co_await send_account_request(*api.http, std::move(request));
  co_return reply;
}

// The order matters: a missing reply has no status to look at, 200 means no error, and 401 is
// refused without reading its body. The token passed in must be the one that was sent, because
// that is the string without_secret looks for.
std::optional<AccountError> error_of(const std::expected<AccountReply, AccountError>& reply, std::string_view token) {
  if (!reply) return without_secret(reply.error(), token);
  if (reply->status == 200) return std::nullopt;
  if (reply->status == 401) return AccountError::refused();
  return without_secret(parse_account_error_body(reply->body, reply->status), token);
}

}  // namespace

boost::asio::awaitable<std::expected<Me, AccountError>> request_me(const AccountApi& api, const TokenCell& bearer) {
  const std::string token = current_bearer_token(bearer);
  auto reply = co_await bearer_request(api, token, "GET");
  if (auto error = error_of(reply, token)) co_return std::unexpected(std::move(*error));
  // Reached only with a reply of status 200, so the body can be read without another check.
  auto me = read_account_message<Me>(reply->body);
  if (!me) co_return std::unexpected(without_secret(me.error(), token));
  co_return me;
}

boost::asio::awaitable<std::expected<void, AccountError>> request_account_deletion(const AccountApi& api,
                                                                                   const TokenCell& bearer) {
  const std::string token = current_bearer_token(bearer);
  auto reply = co_await bearer_request(api, token, "DELETE");
  if (auto error = error_of(reply, token)) co_return std::unexpected(std::move(*error));
  co_return std::expected<void, AccountError>{};
}

// The shared pointers are taken by value so that the coroutine frame keeps both objects alive
// while request_me, which holds only references, is suspended.
boost::asio::awaitable<void> fetch_me(AccountReporter report, std::shared_ptr<const AccountApi> api,
                                      SharedTokenCell bearer) {
  auto result = co_await request_me(*api, *bearer);
  report(AccountUpdate{AccountUpdate::AccountInfo{std::move(result)}});
}

boost::asio::awaitable<void> delete_account(AccountReporter report, std::shared_ptr<const AccountApi> api,
                                            SharedTokenCell bearer) {
  auto result = co_await request_account_deletion(*api, *bearer);
  report(AccountUpdate{AccountUpdate::DeletionResult{std::move(result)}});
}

}  // namespace murmel
