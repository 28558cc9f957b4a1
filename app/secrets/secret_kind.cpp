/*
 * Maps each kind to its two fixed names through one table indexed by the enum's value. The table's
 * order must follow the enum, and a new kind needs a row here.
 */
#include "app/secrets/secret_kind.h"

#include <array>
#include <cstddef>

#include <fmt/format.h>

#include "framework/base/fatal.h"

namespace murmel_app {
namespace {

struct KindNames {
  std::string_view debug;
  std::string_view account;
};

// By the kind's byte value.
constexpr std::array<KindNames, 2> kKindNames = {{{"Account", "MURMEL_ACCOUNT"},
                                                  {"AccountRefresh", "MURMEL_REFRESH_TOKEN"}}};

const KindNames& names_of(SecretKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  // A value cast from outside the enum, such as 2, stops the program instead of reading past the
  // table.
  if (index >= kKindNames.size()) {
    vesk::fatal(fmt::format("murmel_app::secrets: secret kind {} does not exist", index));
  }
  return kKindNames[index];
}

}  // namespace

std::string_view debug_name(SecretKind kind) { return names_of(kind).debug; }

std::string_view keychain_account(SecretKind kind) { return names_of(kind).account; }

}  // namespace murmel_app
