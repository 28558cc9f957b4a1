#pragma once
// The SecretStore of the Linux desktop: items of the freedesktop Secret Service (gnome-keyring,
// KeePassXC, ...) reached through libsecret, one schema with the service and the account as
// attributes, over the session bus of the environment. It never opens an unlock prompt: a locked collection is an answer (Locked), not a
// question for the user. Without a Secret Service there is no fallback into a file.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/platform/secret_store.h"

namespace vesk_platform {

struct SecretServiceOptions {
  std::chrono::milliseconds call_limit{5000};  // for each bus call, the connection included
};

class SecretServiceStore final : public SecretStore {
 public:
  explicit SecretServiceStore(SecretServiceOptions options = {});
  ~SecretServiceStore() override;

  SecretLoad load_secret(const SecretKey& key) override;
  SecretStoreResult store_secret(const SecretKey& key, std::string_view secret) override;
  SecretDelete delete_secret(const SecretKey& key) override;

  struct Connection;
  struct Found {
    std::vector<std::string> unlocked;
    std::vector<std::string> locked;
  };

 private:
  // The matching items' paths; only locked ones are Locked, and a failure forgets the connection.
  std::expected<Found, SecretStoreError> find_unlocked(const std::shared_ptr<Connection>& c, const SecretKey& key,
                                                      SecretOperation operation);
  // The open service, connecting when there is none yet; a failed attempt is not kept, so a
  // Secret Service that starts later is found by the next call.
  std::expected<std::shared_ptr<Connection>, SecretStoreError> connection(SecretOperation operation);
  // Forgets the connection after a failure that may mean the bus or the service went away.
  void forget(const std::shared_ptr<Connection>& broken);

  SecretServiceOptions options_;
  std::mutex mutex_;
  std::shared_ptr<Connection> connection_;
};

}  // namespace vesk_platform
