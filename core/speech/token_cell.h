#pragma once
// The account's current access token, shared by every speech and cleanup client. The account code
// replaces it; each request reads it when the request is built, so a refreshed token is used by
// the next request without rebuilding the clients.
#include <memory>
#include <shared_mutex>
#include <string>

namespace murmel {

class TokenCell {
 public:
  TokenCell() = default;
  explicit TokenCell(std::string token) : token_(std::move(token)) {}

  void set(std::string token);
  // A copy taken under the read lock; the lock is not held after the call.
  std::string get() const;

 private:
  mutable std::shared_mutex mutex_;
  std::string token_;
};

using SharedTokenCell = std::shared_ptr<TokenCell>;

inline SharedTokenCell make_token_cell(std::string token = {}) {
  return std::make_shared<TokenCell>(std::move(token));
}

// The token text of `cell`, copied under its read lock.
std::string current_bearer_token(const TokenCell& cell);

}  // namespace murmel
