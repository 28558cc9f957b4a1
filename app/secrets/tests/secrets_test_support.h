#pragma once
// What the secrets tests share: a store that records every call it passes on, and a log recorder.
#include <memory>
#include <functional>
#include <mutex>
#include <ostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/platform/secret_store.h"
#include "framework/testing/line_recorder.h"

namespace murmel_app::testing {

struct StoreCall {
  std::string operation;  // "load", "store", "delete"
  std::string account;
  bool operator==(const StoreCall&) const = default;
};

inline void PrintTo(const StoreCall& call, std::ostream* out) { *out << call.operation << " " << call.account; }

// Passes every call to `inner` and records it; deletions of the accounts in `refuse_deletes` fail.
class RecordingStore final : public vesk_platform::SecretStore {
 public:
  RecordingStore(std::shared_ptr<vesk_platform::SecretStore> inner, std::shared_ptr<std::vector<StoreCall>> calls,
                 std::set<std::string> refuse_deletes = {})
      : inner_(std::move(inner)), calls_(std::move(calls)), refuse_deletes_(std::move(refuse_deletes)) {}

  vesk_platform::SecretLoad load_secret(const vesk_platform::SecretKey& key) override {
    calls_->push_back({"load", key.account});
    return inner_->load_secret(key);
  }
  vesk_platform::SecretStoreResult store_secret(const vesk_platform::SecretKey& key, std::string_view secret) override {
    calls_->push_back({"store", key.account});
    return inner_->store_secret(key, secret);
  }
  vesk_platform::SecretDelete delete_secret(const vesk_platform::SecretKey& key) override {
    calls_->push_back({"delete", key.account});
    if (refuse_deletes_.contains(key.account)) {
      using E = vesk_platform::SecretStoreError;
      return vesk_platform::SecretDelete(std::unexpected(E{E::Locked{}}));
    }
    return inner_->delete_secret(key);
  }

 private:
  std::shared_ptr<vesk_platform::SecretStore> inner_;
  std::shared_ptr<std::vector<StoreCall>> calls_;
  std::set<std::string> refuse_deletes_;
};

using LogRecorder = vesk_testing::LineRecorder;

// The text of the item stored under `account` of the application's service; "<none>" or "<error>".
inline std::string stored_text(vesk_platform::SecretStore& store, const vesk_platform::SecretKey& key) {
  vesk_platform::SecretLoad pending = store.load_secret(key);
  auto loaded = pending.take();
  if (!loaded) return "<error: " + vesk_platform::debug_string(loaded.error()) + ">";
  if (!*loaded) return "<none>";
  return std::string((*loaded)->view());
}

}  // namespace murmel_app::testing
