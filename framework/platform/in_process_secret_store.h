#pragma once
// A SecretStore held in memory, for tests and for runs without an OS store. Thread-safe.
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "framework/platform/secret_store.h"

namespace vesk_platform {

class InProcessSecretStore final : public SecretStore {
 public:
  // Makes every later operation fail with `error` after the key check (nothing: they work again).
  void fail_with(std::optional<SecretStoreError> error);

  SecretLoad load_secret(const SecretKey& key) override;
  SecretStoreResult store_secret(const SecretKey& key, std::string_view secret) override;
  SecretDelete delete_secret(const SecretKey& key) override;

 private:
  // Synchronizable and local items with the same names are different items, as in a keychain.
  using Name = std::pair<std::pair<std::string, std::string>, bool>;
  static Name name_of(const SecretKey& key) { return {{key.service, key.account}, key.synchronizable}; }

  std::mutex mutex_;
  std::optional<SecretStoreError> failure_;
  std::map<Name, SecretBytes> items_;
};

}  // namespace vesk_platform
