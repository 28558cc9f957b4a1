#pragma once
// The kinds of account secret, with the names they go by in log lines and in the OS store.
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

namespace murmel_app {

// Only AccountRefresh (the refresh token) ever reaches the OS store; Account lives in memory.
enum class SecretKind : std::uint8_t { Account = 0, AccountRefresh = 1 };

// "Account", "AccountRefresh".
std::string_view debug_name(SecretKind kind);
// The account name of the kind's item in the OS store: "MURMEL_ACCOUNT", "MURMEL_REFRESH_TOKEN".
std::string_view keychain_account(SecretKind kind);

}  // namespace murmel_app

template <>
struct fmt::formatter<murmel_app::SecretKind> : fmt::formatter<std::string_view> {
  auto format(murmel_app::SecretKind kind, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(murmel_app::debug_name(kind), ctx);
  }
};
