#pragma once
// What the account tasks report to the dictation service. Each task hands its updates to an
// AccountReporter, which the service binds to its inbox; a report to a service that is gone is
// dropped.
#include <cstdint>
#include <expected>
#include <functional>
#include <variant>

#include "core/account/account_error.h"
#include "core/account/account_messages.h"

namespace murmel {

struct AccountUpdate {
  // Sent by the browser sign-in before it starts polling.
  struct DeviceCode {
    murmel::DeviceCode code;
    std::uint64_t attempt = 0;
    bool operator==(const DeviceCode&) const = default;
  };
  struct SignInResult {
    std::expected<TokenResponse, AccountError> result;
    std::uint64_t attempt = 0;
    bool operator==(const SignInResult&) const = default;
  };
  struct RefreshResult {
    std::expected<TokenResponse, AccountError> result;
    bool operator==(const RefreshResult&) const = default;
  };
  struct AccountInfo {
    std::expected<Me, AccountError> result;
    bool operator==(const AccountInfo&) const = default;
  };
  struct DeletionResult {
    std::expected<void, AccountError> result;
    bool operator==(const DeletionResult&) const = default;
  };

  using Kind = std::variant<DeviceCode, SignInResult, RefreshResult, AccountInfo, DeletionResult>;
  Kind kind;

  bool operator==(const AccountUpdate&) const = default;
};

using AccountReporter = std::function<void(AccountUpdate)>;

}  // namespace murmel
