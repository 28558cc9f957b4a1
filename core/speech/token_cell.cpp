/*
 * Writers take the lock exclusively and readers share it, so a copy never sees a half-replaced
 * token.
 */
#include "core/speech/token_cell.h"

#include <mutex>

namespace murmel {

void TokenCell::set(std::string token) {
  std::unique_lock lock(mutex_);
  token_ = std::move(token);
}

std::string TokenCell::get() const {
  std::shared_lock lock(mutex_);
  return token_;
}

std::string current_bearer_token(const TokenCell& cell) { return cell.get(); }

}  // namespace murmel
