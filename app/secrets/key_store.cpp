/*
 * Keeps each secret as a shared cell in a map and mirrors the refresh token to the OS store. A
 * change always reaches the map first and the store second, so a refusal by the store is returned
 * after the new state is already in use for this run.
 */
#include "app/secrets/key_store.h"

#include <utility>

#include <fmt/format.h>

#include "app/secrets/keychain_item.h"
#include "framework/base/white_space.h"

namespace murmel_app {

murmel::SharedTokenCell insert_secret_cell(SecretMap& map, SecretKind kind, murmel::SharedTokenCell cell) {
  // Looking up a kind that is absent creates a null cell, so the swap then returns null.
  murmel::SharedTokenCell& slot = map[kind];
  std::swap(slot, cell);
  return cell;
}

KeyStore::KeyStore(std::unique_ptr<vesk_platform::SecretStore> store, SecretMap secrets)
    : store_(std::move(store)), secrets_(std::move(secrets)) {}

murmel::SharedTokenCell KeyStore::get(SecretKind kind) const {
  auto found = secrets_.find(kind);
  return found == secrets_.end() ? nullptr : found->second;
}

std::expected<void, std::string> KeyStore::set(SecretKind kind, std::optional<std::string_view> value) {
  // Nothing given and a blank text both become an empty view here and take the same removal path.
  const std::string_view trimmed = value ? vesk::trim_white_space(*value) : std::string_view{};
  const bool kept_in_store = kind == SecretKind::AccountRefresh && store_ != nullptr;
  if (trimmed.empty()) {
    secrets_.erase(kind);
    if (!kept_in_store) return {};
    vesk_platform::SecretDelete pending = store_->delete_secret(keychain_item(keychain_account(kind)));
    auto deleted = pending.take();
    if (!deleted) return std::unexpected(fmt::format("the keychain refused {}: {}", kind, deleted.error()));
    return {};
  }
  insert_secret_cell(secrets_, kind, murmel::make_token_cell(std::string(trimmed)));
  if (!kept_in_store) return {};
  // The copy handed to the store is wiped when it is released.
  const vesk_platform::SecretBytes copy(trimmed);
  vesk_platform::SecretStoreResult pending = store_->store_secret(keychain_item(keychain_account(kind)), copy.view());
  auto stored = pending.take();
  if (!stored) return std::unexpected(fmt::format("the keychain refused {}: {}", kind, stored.error()));
  return {};
}

}  // namespace murmel_app
