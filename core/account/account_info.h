#pragma once
// The product API's two requests about the signed-in account itself: its information and its
// deletion. Both carry the current bearer token; HTTP 401 is Refused, which makes the service
// refresh the token at once.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>

#include "core/account/account_client.h"
#include "core/account/account_messages.h"
#include "core/account/account_update.h"
#include "core/speech/token_cell.h"

namespace murmel {

// GET /v1/me: 200 is Me (an unreadable body is Unexpected), 401 Refused, another status
// ServiceCode by the product API's error-body rule.
boost::asio::awaitable<std::expected<Me, AccountError>> request_me(const AccountApi& api, const TokenCell& bearer);

// DELETE /v1/me: 200 is success whatever the body holds; the other statuses as for request_me.
boost::asio::awaitable<std::expected<void, AccountError>> request_account_deletion(const AccountApi& api,
                                                                                   const TokenCell& bearer);

// The account-information task: reports exactly one AccountInfo.
boost::asio::awaitable<void> fetch_me(AccountReporter report, std::shared_ptr<const AccountApi> api,
                                      SharedTokenCell bearer);

// The deletion task: reports exactly one DeletionResult.
boost::asio::awaitable<void> delete_account(AccountReporter report, std::shared_ptr<const AccountApi> api,
                                            SharedTokenCell bearer);

}  // namespace murmel
