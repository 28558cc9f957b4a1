/*
 * Builds the store's key for an account name and checks it at once, so a bad fixed name stops the
 * program before any store is asked.
 */
#include "app/secrets/keychain_item.h"

#include <string>

#include <fmt/format.h>

#include "framework/base/fatal.h"

namespace murmel_app {

SecretItemName keychain_item(std::string_view account) {
  SecretItemName name{std::string(SECRET_SERVICE), std::string(account), false};
  if (auto valid = vesk_platform::validate_secret_names(name); !valid) {
    vesk::fatal(fmt::format("a valid, fixed service and account: {}", vesk_platform::debug_string(valid.error())));
  }
  return name;
}

}  // namespace murmel_app
