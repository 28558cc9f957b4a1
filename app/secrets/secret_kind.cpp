#include "app/secrets/secret_kind.h"

#include <fmt/format.h>

#include "framework/base/fatal.h"

namespace murmel_app {

std::string_view debug_name(SecretKind kind) {
  switch (kind) {
    case SecretKind::Account:
      return "Account";
    case SecretKind::AccountRefresh:
      return "AccountRefresh";
  }
  vesk::fatal(fmt::format("murmel_app::secrets: secret kind {} does not exist", static_cast<int>(kind)));
}

std::string_view keychain_account(SecretKind kind) {
  switch (kind) {
    case SecretKind::Account:
      return "MURMEL_ACCOUNT";
    case SecretKind::AccountRefresh:
      return "MURMEL_REFRESH_TOKEN";
  }
  vesk::fatal(fmt::format("murmel_app::secrets: secret kind {} does not exist", static_cast<int>(kind)));
}

}  // namespace murmel_app
