/*
 * Checks the secret names, the KeyStore and the loading at start against an in-process store. A
 * RecordingStore sits in front of that store and notes each call, so the tests can tell what was
 * asked for, and in which order, from what ended up stored. Tests keep their own pointer to the
 * inner store to fill it beforehand, make it fail, or look inside after the KeyStore has taken
 * over the wrapper.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/secrets/key_store.h"
#include "app/secrets/keychain_item.h"
#include "app/secrets/load_secrets.h"
#include "app/secrets/secret_kind.h"
#include "app/secrets/tests/secrets_test_support.h"
#include "framework/platform/in_process_secret_store.h"

namespace murmel_app {
namespace {

using testing::LogRecorder;
using testing::RecordingStore;
using testing::StoreCall;
using testing::stored_text;
using vesk_platform::InProcessSecretStore;
using E = vesk_platform::SecretStoreError;

// Written out in full and not built with keychain_item(), so a change to the service or account
// name, which would leave existing sign-ins unfound, fails a test.
const SecretItemName kRefreshItem{"ai.murmel.app", "MURMEL_REFRESH_TOKEN", false};

TEST(SecretNames, KindsAndItems) {
  EXPECT_EQ(debug_name(SecretKind::Account), "Account");
  EXPECT_EQ(debug_name(SecretKind::AccountRefresh), "AccountRefresh");
  EXPECT_EQ(keychain_account(SecretKind::Account), "MURMEL_ACCOUNT");
  EXPECT_EQ(keychain_account(SecretKind::AccountRefresh), "MURMEL_REFRESH_TOKEN");
  EXPECT_EQ(fmt::format("{}", SecretKind::AccountRefresh), "AccountRefresh");
  EXPECT_EQ(keychain_item("MURMEL_REFRESH_TOKEN"), kRefreshItem);
  // An account name may hold "/"; only the service may not.
  EXPECT_EQ(keychain_item("a/b").account, "a/b");
}

TEST(SecretNamesDeathTest, AnInvalidFixedNameStopsTheProgram) {
  // The two ends of the length check: an empty account and one of 257 bytes, each stopping the
  // program with its own problem named.
  EXPECT_DEATH(keychain_item(""),
               "a valid, fixed service and account: InvalidKey \\{ field: Account, problem: Empty \\}");
  EXPECT_DEATH(keychain_item(std::string(257, 'a')),
               "a valid, fixed service and account: InvalidKey \\{ field: Account, problem: TooLong \\}");
}

TEST(KeyStore, OnlyTheRefreshTokenReachesTheStoreTrimmed) {
  auto inner = std::make_shared<InProcessSecretStore>();
  auto calls = std::make_shared<std::vector<StoreCall>>();
  // Starts with an empty map, so what get() returns later was put there by set().
  KeyStore keys(std::make_unique<RecordingStore>(inner, calls), {});
  EXPECT_TRUE(keys.has_store());

  ASSERT_TRUE(keys.set(SecretKind::AccountRefresh, "  rt-1\n").has_value());
  ASSERT_TRUE(keys.set(SecretKind::Account, " acct ").has_value());
  ASSERT_NE(keys.get(SecretKind::AccountRefresh), nullptr);
  EXPECT_EQ(keys.get(SecretKind::AccountRefresh)->get(), "rt-1");
  EXPECT_EQ(keys.get(SecretKind::Account)->get(), "acct");
  // The store gets the trimmed text as well, not the text as it was passed in.
  EXPECT_EQ(stored_text(*inner, kRefreshItem), "rt-1");

  // Blank and nothing both remove the kind; the Account kind never touches the store.
  ASSERT_TRUE(keys.set(SecretKind::Account, "   ").has_value());
  EXPECT_EQ(keys.get(SecretKind::Account), nullptr);
  ASSERT_TRUE(keys.set(SecretKind::AccountRefresh, std::nullopt).has_value());
  EXPECT_EQ(keys.get(SecretKind::AccountRefresh), nullptr);
  EXPECT_EQ(stored_text(*inner, kRefreshItem), "<none>");
  // Four calls to set() leave two entries: storing and removing the Account kind appear nowhere.
  EXPECT_EQ(*calls, (std::vector<StoreCall>{{"store", "MURMEL_REFRESH_TOKEN"},
                                            {"delete", "MURMEL_REFRESH_TOKEN"}}));
}

TEST(KeyStore, ReplacingACellLeavesItsHolderWithTheOldText) {
  // Without an OS store, set() changes the map alone and has no refusal to report.
  KeyStore keys(nullptr, {});
  ASSERT_TRUE(keys.set(SecretKind::AccountRefresh, "old").has_value());
  // Stands for a task in the middle of its work. Replacing the secret and then removing it must
  // both leave this cell's text alone, as the map lets go of its cell and never rewrites it.
  const murmel::SharedTokenCell held = keys.get(SecretKind::AccountRefresh);
  ASSERT_TRUE(keys.set(SecretKind::AccountRefresh, "new").has_value());
  EXPECT_EQ(held->get(), "old");
  EXPECT_EQ(keys.get(SecretKind::AccountRefresh)->get(), "new");
  ASSERT_TRUE(keys.set(SecretKind::AccountRefresh, std::nullopt).has_value());
  EXPECT_EQ(held->get(), "old");

  SecretMap map;
  // The first insert finds no earlier cell and returns null; the second hands back the cell
  // holding "a" while the map now holds "b".
  EXPECT_EQ(insert_secret_cell(map, SecretKind::Account, murmel::make_token_cell("a")), nullptr);
  const murmel::SharedTokenCell replaced = insert_secret_cell(map, SecretKind::Account, murmel::make_token_cell("b"));
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->get(), "a");
  EXPECT_EQ(map.at(SecretKind::Account)->get(), "b");
}

TEST(KeyStore, ARefusingStoreIsReportedAndTheMemoryStillChanges) {
  auto inner = std::make_shared<InProcessSecretStore>();
  KeyStore keys(std::make_unique<RecordingStore>(inner, std::make_shared<std::vector<StoreCall>>()), {});
  // From here on the inner store refuses with Locked, both for storing and for deleting.
  inner->fail_with(E{E::Locked{}});
  const std::string refused = "the keychain refused AccountRefresh: " + vesk_platform::to_string(E{E::Locked{}});
  EXPECT_EQ(keys.set(SecretKind::AccountRefresh, "rt-1"), std::unexpected(refused));
  // The refusal comes back to the caller, yet the token is usable for the rest of the run.
  EXPECT_EQ(keys.get(SecretKind::AccountRefresh)->get(), "rt-1");
  EXPECT_EQ(keys.set(SecretKind::AccountRefresh, std::nullopt), std::unexpected(refused));
  // Removal works the same way: a sign-out takes effect in memory even though the store would not
  // delete its item.
  EXPECT_EQ(keys.get(SecretKind::AccountRefresh), nullptr);
}

TEST(LoadSecrets, StoredTokensAreTrimmedAndUnusableOnesIgnored) {
  struct Case {
    const char* name;
    std::string stored;
    std::optional<std::string> loaded;
  };
  const std::vector<Case> cases = {
      {"trimmed", " \t rt-1 \n", "rt-1"},
      {"blank", " \n ", std::nullopt},
      {"not UTF-8", "rt-\xff\xfe", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto inner = std::make_shared<InProcessSecretStore>();
    // Stored directly in the inner store, since going through KeyStore::set would trim the value
    // or take it for a removal.
    ASSERT_TRUE(inner->store_secret(kRefreshItem, c.stored).take().has_value());
    LogRecorder log;
    KeyStore keys = load_secrets(std::make_unique<RecordingStore>(inner, std::make_shared<std::vector<StoreCall>>()),
                                 log.sink());
    const murmel::SharedTokenCell cell = keys.get(SecretKind::AccountRefresh);
    EXPECT_EQ(cell ? std::optional(cell->get()) : std::nullopt, c.loaded);
    // A stored value that yields no token is no sign-in, and the line says where it was looked for.
    const std::vector<std::string> none = {R"(secrets: no stored sign-in (service "ai.murmel.app", account "MURMEL_REFRESH_TOKEN"))"};
    EXPECT_EQ(log.lines(), c.loaded ? std::vector<std::string>{} : none);
    // An unusable value is no reason to drop the store: the next sign-in can still be saved there.
    EXPECT_TRUE(keys.has_store());
  }
}

TEST(LoadSecrets, FormerItemsAreDeletedInOrderPastEachFailure) {
  auto inner = std::make_shared<InProcessSecretStore>();
  for (std::string_view item : FORMER_SECRET_ITEMS) {
    ASSERT_TRUE(inner->store_secret(keychain_item(item), "old key").take().has_value());
  }
  auto calls = std::make_shared<std::vector<StoreCall>>();
  LogRecorder log;
  // The names in the last argument are the items this store refuses to delete; here the second of
  // the four.
  KeyStore keys = load_secrets(std::make_unique<RecordingStore>(inner, calls, std::set<std::string>{"OPENAI_API_KEY"}),
                               log.sink());
  // The read comes first, and the refusal for the second item does not keep the third and fourth
  // from being deleted.
  EXPECT_EQ(*calls, (std::vector<StoreCall>{{"load", "MURMEL_REFRESH_TOKEN"},
                                            {"delete", "SONIOX_API_KEY"},
                                            {"delete", "OPENAI_API_KEY"},
                                            {"delete", "DASHSCOPE_API_KEY"},
                                            {"delete", "ORBENT_API_KEY"}}));
  // Nothing was stored for the refresh token, so the no-sign-in line comes before the one about
  // the failed deletion.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{no_stored_sign_in_line(), "secrets: deleting OPENAI_API_KEY failed: " +
                                                                           vesk_platform::to_string(E{E::Locked{}})}));
  EXPECT_EQ(stored_text(*inner, keychain_item("SONIOX_API_KEY")), "<none>");
  EXPECT_EQ(stored_text(*inner, keychain_item("ORBENT_API_KEY")), "<none>");
  EXPECT_EQ(keys.get(SecretKind::AccountRefresh), nullptr);
}

TEST(LoadSecrets, AFailedReadIsLoggedAndTheStoreKept) {
  auto inner = std::make_shared<InProcessSecretStore>();
  const E locked{E::Locked{}};
  inner->fail_with(locked);
  LogRecorder log;
  KeyStore keys = load_secrets(std::make_unique<RecordingStore>(inner, std::make_shared<std::vector<StoreCall>>()),
                               log.sink());
  const std::string text = vesk_platform::to_string(locked);
  // A failed read is logged as such and without the no-sign-in line. The same error then meets
  // each of the four deletions, which makes five lines in all.
  std::vector<std::string> expected = {"secrets: reading AccountRefresh failed: " + text};
  for (std::string_view item : FORMER_SECRET_ITEMS) {
    expected.push_back(fmt::format("secrets: deleting {} failed: {}", item, text));
  }
  EXPECT_EQ(log.lines(), expected);
  // Only the answer that there is no store drops it; a locked one may open later in the run.
  EXPECT_TRUE(keys.has_store());
}

}  // namespace
}  // namespace murmel_app
