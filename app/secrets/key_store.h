#pragma once
// The account's secrets for this run: shared cells in memory, which the account tasks read from
// any thread, and the refresh token also in the OS secret store when there is one, so that a
// sign-in outlives the run.
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/secrets/secret_kind.h"
#include "core/speech/token_cell.h"
#include "framework/platform/secret_store.h"

namespace murmel_app {

using SecretMap = std::map<SecretKind, murmel::SharedTokenCell>;

// Puts `cell` in for `kind` and hands back the cell it replaced (null when there was none). A
// task that holds the replaced cell keeps reading its old text.
murmel::SharedTokenCell insert_secret_cell(SecretMap& map, SecretKind kind, murmel::SharedTokenCell cell);

// Owned by the service thread; only the cells it hands out cross threads.
class KeyStore {
 public:
  // `store` null: there is no OS store and secrets last for the run only.
  KeyStore(std::unique_ptr<vesk_platform::SecretStore> store, SecretMap secrets);

  // The kind's cell, null when the kind holds nothing.
  murmel::SharedTokenCell get(SecretKind kind) const;

  // `value` is trimmed of white space; nothing, or a value that trims to nothing, removes the kind.
  // A value puts a new cell in (a task holding the old one is not disturbed). For AccountRefresh,
  // with an OS store, the item is stored or deleted as well; the store's refusal is the text "the
  // keychain refused AccountRefresh: <error>", and the memory has been changed all the same.
  std::expected<void, std::string> set(SecretKind kind, std::optional<std::string_view> value);

  // Whether an OS store keeps the refresh token beyond this run.
  bool has_store() const { return store_ != nullptr; }

 private:
  std::unique_ptr<vesk_platform::SecretStore> store_;
  SecretMap secrets_;
};

}  // namespace murmel_app
