/*
 * Builds the KeyStore for a run in three steps: read the refresh token, log when there is none,
 * delete the former items. `store` must not be null on entry; it becomes null on the way only when
 * it reports that no OS store exists, and the KeyStore then works from memory alone.
 */
#include "app/secrets/load_secrets.h"

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/secrets/keychain_item.h"
#include "framework/base/utf8.h"
#include "framework/base/white_space.h"

namespace murmel_app {

std::string no_stored_sign_in_line() {
  return fmt::format("secrets: no stored sign-in (service \"{}\", account \"{}\")", SECRET_SERVICE,
                     keychain_account(SecretKind::AccountRefresh));
}

KeyStore load_secrets(std::unique_ptr<vesk_platform::SecretStore> store, const SecretsLog& log) {
  SecretMap secrets;
  constexpr SecretKind refresh = SecretKind::AccountRefresh;
  vesk_platform::SecretLoad pending = store->load_secret(keychain_item(keychain_account(refresh)));
  auto loaded = pending.take();
  if (!loaded) {
    if (const auto* none = std::get_if<vesk_platform::SecretStoreError::NoStore>(&loaded.error().kind)) {
      log(fmt::format("secrets: no OS credential store ({}); keys last for this session",
                      vesk_platform::to_string(none->reason)));
      store.reset();
    } else {
      log(fmt::format("secrets: reading {} failed: {}", refresh, loaded.error()));
    }
  } else if (std::optional<vesk_platform::SecretBytes>& bytes = *loaded) {
    const std::string_view text = bytes->view();
    // Text that is not UTF-8 is passed over without an error of its own; it ends in the no-sign-in
    // line below.
    if (vesk::is_valid_utf8(text)) {
      const std::string_view trimmed = vesk::trim_white_space(text);
      if (!trimmed.empty()) insert_secret_cell(secrets, refresh, murmel::make_token_cell(std::string(trimmed)));
    }
    // The buffer read wipes itself when released, here.
    bytes.reset();
  }
  // Covers an absent item, a blank one and an unreadable text alike. A failed read is left out, as
  // it does not tell whether a sign-in is stored.
  if (loaded && !secrets.contains(refresh)) log(no_stored_sign_in_line());

  if (store) {
    for (std::string_view item : FORMER_SECRET_ITEMS) {
      vesk_platform::SecretDelete removal = store->delete_secret(keychain_item(item));
      auto removed = removal.take();
      if (!removed) log(fmt::format("secrets: deleting {} failed: {}", item, removed.error()));
    }
  }
  return KeyStore(std::move(store), std::move(secrets));
}

}  // namespace murmel_app
