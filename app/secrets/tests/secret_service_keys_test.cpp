/*
 * Runs KeyStore and load_secrets against the Linux Secret Service, first with a bus address that
 * leads nowhere, then with a real keyring daemon. A RecordingStore around the real store captures
 * the exact order of calls, while a second, direct store plants and inspects items without going
 * through KeyStore. The round trip is one continuous scenario: each stage starts from what the
 * stage before left in the daemon, so its blocks cannot be reordered.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/secrets/keychain_item.h"
#include "app/secrets/load_secrets.h"
#include "app/secrets/tests/secrets_test_support.h"
#include "framework/platform/linux/secret_service_store.h"
#include "framework/testing/dbus_session.h"
#include "framework/testing/real_components.h"
#include "framework/testing/scratch_dir.h"

namespace murmel_app {
namespace {

using testing::LogRecorder;
using testing::RecordingStore;
using testing::StoreCall;
using testing::stored_text;
using vesk_platform::SecretServiceStore;

// First in the file: a run of the whole binary meets it before GLib holds any session connection.
TEST(SecretServiceKeys, WithoutASessionBusSecretsLastForTheRun) {
  vesk_testing::ScratchDir dir;
  // The address names a socket in the scratch directory that the test never creates, so connecting
  // to it cannot succeed.
  vesk_testing::ScopedSessionBus no_bus("unix:path=" + (dir.path() / "no-bus").string());
  // Shared with the RecordingStore, so the list can still be read after the inner block has
  // destroyed the KeyStore.
  auto calls = std::make_shared<std::vector<StoreCall>>();
  LogRecorder log;
  {
    KeyStore keys =
        load_secrets(std::make_unique<RecordingStore>(std::make_shared<SecretServiceStore>(), calls), log.sink());
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "secrets: no OS credential store (NoSecretService); keys last for this session"});
    EXPECT_FALSE(keys.has_store());
    ASSERT_TRUE(keys.set(SecretKind::AccountRefresh, "rt-1").has_value());
    EXPECT_EQ(keys.get(SecretKind::AccountRefresh)->get(), "rt-1");
  }
  // One read, and neither deletions nor the write afterwards asked the store anything.
  EXPECT_EQ(*calls, (std::vector<StoreCall>{{"load", "MURMEL_REFRESH_TOKEN"}}));
}

std::unique_ptr<vesk_testing::DbusSession> keyring() {
  auto session = vesk_testing::DbusSession::start({.secret_service = true});
  if (session) return std::move(*session);
  // ADD_FAILURE records the failure without leaving the function; the null returned afterwards
  // still makes the caller skip the rest of its test.
  if (vesk_testing::real_components_required()) {
    ADD_FAILURE() << "the session bus with gnome-keyring could not start: " << session.error();
  }
  return nullptr;
}

TEST(SecretServiceKeys, RoundTripThroughTheDaemon) {
  auto session = keyring();
  if (!session) GTEST_SKIP() << "no gnome-keyring on this machine";
  vesk_testing::ScopedSessionBus bus(session->address());
  SecretServiceStore direct;
  const SecretItemName refresh_item = keychain_item("MURMEL_REFRESH_TOKEN");

  {
    KeyStore keys(std::make_unique<SecretServiceStore>(), {});
    ASSERT_TRUE(keys.has_store());
    // The blanks and the line break around the token must be gone from the stored item, which is
    // compared with "rt-stored" below.
    ASSERT_TRUE(keys.set(SecretKind::AccountRefresh, "  rt-stored \n").has_value());
    ASSERT_TRUE(keys.set(SecretKind::Account, "memory only").has_value());
  }
  EXPECT_EQ(stored_text(direct, refresh_item), "rt-stored");
  EXPECT_EQ(stored_text(direct, keychain_item("MURMEL_ACCOUNT")), "<none>");

  // A later start reads it back trimmed and clears out what earlier versions left.
  ASSERT_TRUE(direct.store_secret(refresh_item, "\t rt-spaced  ").take().has_value());
  // Planted so that the deletions expected below have real items to remove.
  for (std::string_view item : FORMER_SECRET_ITEMS) {
    ASSERT_TRUE(direct.store_secret(keychain_item(item), "old key").take().has_value());
  }
  auto calls = std::make_shared<std::vector<StoreCall>>();
  LogRecorder log;
  KeyStore keys = load_secrets(std::make_unique<RecordingStore>(std::make_shared<SecretServiceStore>(), calls), log.sink());
  EXPECT_TRUE(log.lines().empty());
  ASSERT_NE(keys.get(SecretKind::AccountRefresh), nullptr);
  EXPECT_EQ(keys.get(SecretKind::AccountRefresh)->get(), "rt-spaced");
  EXPECT_EQ(*calls, (std::vector<StoreCall>{{"load", "MURMEL_REFRESH_TOKEN"},
                                            {"delete", "SONIOX_API_KEY"},
                                            {"delete", "OPENAI_API_KEY"},
                                            {"delete", "DASHSCOPE_API_KEY"},
                                            {"delete", "ORBENT_API_KEY"}}));
  for (std::string_view item : FORMER_SECRET_ITEMS) EXPECT_EQ(stored_text(direct, keychain_item(item)), "<none>");

  // Signing out deletes the item.
  ASSERT_TRUE(keys.set(SecretKind::AccountRefresh, std::nullopt).has_value());
  EXPECT_EQ(stored_text(direct, refresh_item), "<none>");

  // Blank and non-UTF-8 items are ignored.
  for (const std::string& unusable : {std::string(" \n "), std::string("rt-\xff")}) {
    ASSERT_TRUE(direct.store_secret(refresh_item, unusable).take().has_value());
    KeyStore again = load_secrets(std::make_unique<SecretServiceStore>(), log.sink());
    EXPECT_EQ(again.get(SecretKind::AccountRefresh), nullptr);
  }
  // The recorder was empty after the first load, so the two lines are one for each unusable item.
  EXPECT_EQ(log.lines(), std::vector<std::string>(2, no_stored_sign_in_line()));
}

}  // namespace
}  // namespace murmel_app
