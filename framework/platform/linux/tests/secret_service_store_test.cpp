#include <gtest/gtest.h>

#include <glib.h>

#include <mutex>
#include <string>
#include <vector>

#include "framework/platform/linux/secret_service_store.h"
#include "framework/testing/dbus_session.h"
#include "framework/testing/scratch_dir.h"

namespace vesk_platform {
namespace {

using E = SecretStoreError;

const SecretKey kToken{"ai.murmel.app", "MURMEL_REFRESH_TOKEN"};
const E kNoSecretService{E::NoStore{SecretStoreReason::NoSecretService}};

std::string loaded_text(SecretStore& store, const SecretKey& key) {
  SecretLoad pending = store.load_secret(key);
  auto result = pending.take();
  if (!result) return "<error: " + debug_string(result.error()) + ">";
  if (!*result) return "<none>";
  return std::string((*result)->view());
}

std::optional<E> store_error(SecretStore& store, const SecretKey& key, std::string_view secret) {
  SecretStoreResult pending = store.store_secret(key, secret);
  auto result = pending.take();
  if (result) return std::nullopt;
  return result.error();
}

std::expected<bool, E> deleted(SecretStore& store, const SecretKey& key) {
  SecretDelete pending = store.delete_secret(key);
  return pending.take();
}

// A keyring of its own for each test that needs one; the test fails when it cannot start under CI
// and otherwise checks what a machine without a Secret Service answers.
std::unique_ptr<vesk_testing::DbusSession> keyring_or_no_store_check() {
  auto session = vesk_testing::DbusSession::start({.secret_service = true});
  if (session) return std::move(*session);
  if (vesk_testing::real_components_required()) {
    ADD_FAILURE() << "the session bus with gnome-keyring could not start: " << session.error();
    return nullptr;
  }
  vesk_testing::ScratchDir dir;
  vesk_testing::ScopedSessionBus no_bus("unix:path=" + (dir.path() / "no-bus").string());
  SecretServiceStore store;
  EXPECT_EQ(store_error(store, kToken, "x"), kNoSecretService) << session.error();
  return nullptr;
}

// First in the file: a run of the whole binary meets it before GLib holds any session connection.
TEST(SecretServiceStore, NoSessionBusMeansNoStore) {
  vesk_testing::ScratchDir dir;
  vesk_testing::ScopedSessionBus no_bus("unix:path=" + (dir.path() / "no-bus").string());
  SecretServiceStore store;
  SecretLoad pending = store.load_secret(kToken);
  auto load = pending.take();
  ASSERT_FALSE(load.has_value());
  EXPECT_EQ(to_string(load.error()), "no OS secret store is available (NoSecretService)");
  EXPECT_EQ(store_error(store, kToken, "x"), kNoSecretService);
  EXPECT_EQ(deleted(store, kToken), std::unexpected(kNoSecretService));
  // The key is checked before any bus is tried.
  EXPECT_EQ(store_error(store, SecretKey{"a/b", "x"}, "x"),
            (E{E::InvalidKey{SecretName::Service, SecretNameProblem::Slash}}));
}

TEST(SecretServiceStore, RoundTripReplacesAndDeletesThroughTheDaemon) {
  auto session = keyring_or_no_store_check();
  if (!session) return;
  vesk_testing::ScopedSessionBus bus(session->address());
  SecretServiceStore store;

  EXPECT_EQ(loaded_text(store, kToken), "<none>");
  EXPECT_EQ(deleted(store, kToken), false);

  EXPECT_EQ(store_error(store, kToken, "first"), std::nullopt);
  EXPECT_EQ(store_error(store, kToken, "second"), std::nullopt);  // storing twice replaces the item
  EXPECT_EQ(loaded_text(store, kToken), "second");

  // Another account is another item; all bytes travel, NUL and high bytes included, up to the limit.
  const SecretKey other{kToken.service, "MURMEL_ACCOUNT"};
  std::string largest(2560, '\0');
  for (std::size_t i = 0; i < largest.size(); ++i) largest[i] = static_cast<char>(i * 7);
  EXPECT_EQ(store_error(store, other, largest), std::nullopt);
  EXPECT_EQ(store_error(store, other, largest + "x"), (E{E::TooLarge{2561}}));
  EXPECT_EQ(loaded_text(store, other), largest);
  EXPECT_EQ(loaded_text(store, kToken), "second");

  // A second store on the same bus sees the same items, as a restarted program would.
  SecretServiceStore again;
  EXPECT_EQ(loaded_text(again, kToken), "second");

  EXPECT_EQ(deleted(store, kToken), true);
  EXPECT_EQ(loaded_text(store, kToken), "<none>");
  EXPECT_EQ(deleted(store, kToken), false);
  EXPECT_EQ(loaded_text(store, other), largest);
}

// Warnings and criticals GLib logs while it lives (libsecret's checks of its arguments among them).
class GlibWarnings {
 public:
  GlibWarnings() { previous_ = g_log_set_default_handler(&GlibWarnings::keep, this); }
  ~GlibWarnings() { g_log_set_default_handler(previous_, nullptr); }
  GlibWarnings(const GlibWarnings&) = delete;
  GlibWarnings& operator=(const GlibWarnings&) = delete;
  std::vector<std::string> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  static void keep(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer self) {
    if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) == 0) return;
    auto* warnings = static_cast<GlibWarnings*>(self);
    std::lock_guard lock(warnings->mutex_);
    warnings->seen_.push_back(std::string(domain ? domain : "") + ": " + (message ? message : ""));
  }

  GLogFunc previous_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<std::string> seen_;
};

// A name the Secret Service cannot carry as a D-Bus string is refused before the bus is used, so
// the daemon never stores an item that could not be read or deleted again.
TEST(SecretServiceStore, NamesThatAreNotUtf8AreRefusedBeforeTheDaemon) {
  auto session = keyring_or_no_store_check();
  if (!session) return;
  vesk_testing::ScopedSessionBus bus(session->address());
  SecretServiceStore store;
  const GlibWarnings warnings;
  const SecretKey keys[] = {{kToken.service, "MURMEL_\xff"}, {"ai.murmel\xc3", kToken.account}};
  for (const SecretKey& key : keys) {
    SCOPED_TRACE(key.service + "/" + key.account);
    const SecretName which = key.service == kToken.service ? SecretName::Account : SecretName::Service;
    const E refused{E::InvalidKey{which, SecretNameProblem::NotUtf8}};
    EXPECT_EQ(store_error(store, key, "x"), refused);
    EXPECT_EQ(loaded_text(store, key), "<error: " + debug_string(refused) + ">");
    EXPECT_EQ(deleted(store, key), std::unexpected(refused));
  }
  EXPECT_EQ(warnings.seen(), std::vector<std::string>{});
  // The store still works for names it can carry.
  EXPECT_EQ(store_error(store, kToken, "kept"), std::nullopt);
  EXPECT_EQ(loaded_text(store, kToken), "kept");
  EXPECT_EQ(warnings.seen(), std::vector<std::string>{});
}

TEST(SecretServiceStore, ALockedCollectionAnswersLockedWithoutAPrompt) {
  auto session = keyring_or_no_store_check();
  if (!session) return;
  vesk_testing::ScopedSessionBus bus(session->address());
  SecretServiceStore store;
  ASSERT_EQ(store_error(store, kToken, "kept"), std::nullopt);
  ASSERT_TRUE(session->lock_default_collection().has_value());

  const E locked{E::Locked{}};
  EXPECT_EQ(loaded_text(store, kToken), "<error: Denied>");
  EXPECT_EQ(store_error(store, kToken, "new"), locked);
  EXPECT_EQ(deleted(store, kToken), std::unexpected(locked));
  EXPECT_EQ(to_string(locked), "access to the secret store was denied or the store is locked; unlock it and try again");
}

}  // namespace
}  // namespace vesk_platform
