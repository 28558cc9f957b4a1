/*
 * Keeps secrets in a map and finishes each operation before returning, so the result objects are
 * built from a ready answer. Load, store and delete run the same sequence: check the input, take
 * the lock, report the failure set by fail_with(), then touch the map. Input errors therefore win
 * over a set failure, and a failed operation changes nothing.
 */
#include "framework/platform/in_process_secret_store.h"

namespace vesk_platform {

void InProcessSecretStore::fail_with(std::optional<SecretStoreError> error) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(error);
}

SecretLoad InProcessSecretStore::load_secret(const SecretKey& key) {
  using Result = std::expected<std::optional<SecretBytes>, SecretStoreError>;
  if (auto valid = validate_secret_names(key); !valid) return SecretLoad(Result(std::unexpected(valid.error())));
  std::lock_guard lock(mutex_);
  if (failure_) return SecretLoad(Result(std::unexpected(*failure_)));
  auto it = items_.find(name_of(key));
  // A missing secret is a successful load of nothing, not an error.
  if (it == items_.end()) return SecretLoad(Result(std::nullopt));
  // The caller gets its own copy, taken while the lock keeps the entry in place.
  return SecretLoad(Result(it->second.copy()));
}

SecretStoreResult InProcessSecretStore::store_secret(const SecretKey& key, std::string_view secret) {
  using Result = std::expected<void, SecretStoreError>;
  if (auto valid = check_secret_to_store(key, secret); !valid) return SecretStoreResult(Result(valid));
  std::lock_guard lock(mutex_);
  if (failure_) return SecretStoreResult(Result(std::unexpected(*failure_)));
  items_.insert_or_assign(name_of(key), SecretBytes(secret));
  return SecretStoreResult(Result());
}

SecretDelete InProcessSecretStore::delete_secret(const SecretKey& key) {
  using Result = std::expected<bool, SecretStoreError>;
  if (auto valid = validate_secret_names(key); !valid) return SecretDelete(Result(std::unexpected(valid.error())));
  std::lock_guard lock(mutex_);
  if (failure_) return SecretDelete(Result(std::unexpected(*failure_)));
  // False means there was nothing to delete, which still counts as success.
  return SecretDelete(Result(items_.erase(name_of(key)) > 0));
}

}  // namespace vesk_platform
