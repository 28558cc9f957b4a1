/*
 * Checks secret storage against fixed answers in three layers: the rules for service and account
 * names, the two texts of an error, and a store that lives in the test process. Names go straight
 * to validate_secret_names, while the store tests hand a SecretKey to the store and take() the
 * result out of the pending object it returns. The remaining tests cover who owns a secret's bytes
 * after a move or a copy, and the rule that a ready result can be taken once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/platform/in_process_secret_store.h"
#include "framework/platform/secret_store.h"

namespace vesk_platform {
namespace {

// Pins the order of the checks as well as the checks: where two rules or both names are broken,
// the row expects the problem that is found first. With a service of 257 bytes and an empty
// account the answer is Service and TooLong, and the account is not mentioned.
TEST(SecretNames, FirstViolationWinsServiceBeforeAccount) {
  using E = SecretStoreError;
  struct Case {
    std::string service;
    std::string account;
    std::optional<E::InvalidKey> expected;
  };
  // A length of 256 is the last that passes and 257 the first that is refused. Rows with a NUL use
  // the std::string(pointer, length) constructor, because a plain literal would end at the NUL and
  // the name would arrive cut short.
  const std::vector<Case> cases = {
      {"ai.murmel.app", "MURMEL_REFRESH_TOKEN", std::nullopt},
      {"ai/murmel", "token", E::InvalidKey{SecretName::Service, SecretNameProblem::Slash}},
      {"ai.murmel.app", "", E::InvalidKey{SecretName::Account, SecretNameProblem::Empty}},
      {"", "", E::InvalidKey{SecretName::Service, SecretNameProblem::Empty}},
      {"ai.murmel.app", std::string(256, 'a'), std::nullopt},
      {"ai.murmel.app", std::string(257, 'a'), E::InvalidKey{SecretName::Account, SecretNameProblem::TooLong}},
      {std::string(257, 'a'), "", E::InvalidKey{SecretName::Service, SecretNameProblem::TooLong}},
      {std::string("ai\0app", 6), "x", E::InvalidKey{SecretName::Service, SecretNameProblem::Nul}},
      {"ai.murmel.app", std::string("a\0b", 3), E::InvalidKey{SecretName::Account, SecretNameProblem::Nul}},
      {"ai.murmel.app", "an/account", std::nullopt},  // only the service refuses "/"
      // a NUL is found before a "/" in the service, since the length and NUL rules come first
      {std::string("a/\0", 3), "x", E::InvalidKey{SecretName::Service, SecretNameProblem::Nul}},
      // names the Secret Service cannot carry: bytes that are not well-formed UTF-8
      {"ai.murmel.app", "token\xff", E::InvalidKey{SecretName::Account, SecretNameProblem::NotUtf8}},
      {"ai\xc3", "token", E::InvalidKey{SecretName::Service, SecretNameProblem::NotUtf8}},
      {"ai.murmel.app", "\xed\xa0\x80", E::InvalidKey{SecretName::Account, SecretNameProblem::NotUtf8}},  // a surrogate
      {"ai.murmel.app", "\xc0\xaf", E::InvalidKey{SecretName::Account, SecretNameProblem::NotUtf8}},  // overlong "/"
      {"a/\xff", "x", E::InvalidKey{SecretName::Service, SecretNameProblem::Slash}},
      {"caf\xc3\xa9", "\xe2\x9c\x93", std::nullopt},
  };
  for (const auto& c : cases) {
    auto result = validate_secret_names(SecretKey{c.service, c.account});
    if (!c.expected) {
      EXPECT_TRUE(result.has_value()) << c.service.size() << "/" << c.account.size();
      continue;
    }
    // ASSERT stops the test here, since error() must not be called on a result that holds a value.
    ASSERT_FALSE(result.has_value()) << c.service.size() << "/" << c.account.size();
    EXPECT_EQ(result.error(), E{*c.expected});
  }
}

// The debug names are not the C++ type names: Locked prints as Denied, Failed as Backend and
// NoEndToEnd as SyncOff. Renaming a type must therefore leave these strings alone, or the table
// fails.
TEST(SecretStoreErrorText, EachKindInBothForms) {
  using E = SecretStoreError;
  struct Case {
    E error;
    std::string display;
    std::string debug;
  };
  using C = SecretFailureCause;
  // The payload is not always the limit. TooLarge{2561} carries the actual size, and the limit of
  // 2560 appears in the display text alone, while TooManyRestorable{3} carries the limit itself
  // and both texts show it.
  const std::vector<Case> cases = {
      {E{E::NoStore{SecretStoreReason::NoSecretService}}, "no OS secret store is available (NoSecretService)",
       "Unsupported { store: NoSecretService }"},
      {E{E::NoStore{SecretStoreReason::RestorableNotDeclared}},
       "no OS secret store is available (RestorableNotDeclared)", "Unsupported { store: RestorableNotDeclared }"},
      {E{E::InvalidKey{SecretName::Service, SecretNameProblem::Slash}}, "invalid secret key: Service is Slash",
       "InvalidKey { field: Service, problem: Slash }"},
      {E{E::InvalidKey{SecretName::Account, SecretNameProblem::Empty}}, "invalid secret key: Account is Empty",
       "InvalidKey { field: Account, problem: Empty }"},
      {E{E::InvalidKey{SecretName::Account, SecretNameProblem::NotUtf8}}, "invalid secret key: Account is NotUtf8",
       "InvalidKey { field: Account, problem: NotUtf8 }"},
      {E{E::TooLarge{2561}}, "the secret is 2561 bytes; the limit is 2560", "TooLarge { len: 2561 }"},
      {E{E::Locked{}}, "access to the secret store was denied or the store is locked; unlock it and try again",
       "Denied"},
      {E{E::MissingEntitlement{}},
       "the app is not entitled to the Keychain access group; add it to the keychain-access-groups entitlement",
       "MissingEntitlement"},
      {E{E::Failed{SecretOperation::Set, C{C::Os{-25299}}}}, "the secret store failed to Set the secret: OS error -25299",
       "Backend { operation: Set, failure: Os(-25299) }"},
      {E{E::Failed{SecretOperation::Get, C{C::Io{}}}}, "the secret store failed to Get the secret: a file operation failed",
       "Backend { operation: Get, failure: File }"},
      {E{E::Failed{SecretOperation::Get, C{C::Decrypt{}}}},
       "the secret store failed to Get the secret: the encrypted session could not decrypt a reply",
       "Backend { operation: Get, failure: Crypto }"},
      {E{E::Failed{SecretOperation::Delete, C{C::Bus{}}}}, "the secret store failed to Delete the secret: a D-Bus call failed",
       "Backend { operation: Delete, failure: Bus }"},
      {E{E::Failed{SecretOperation::Set, C{C::UnexpectedReply{}}}},
       "the secret store failed to Set the secret: an unexpected Secret Service reply",
       "Backend { operation: Set, failure: Protocol }"},
      {E{E::Unavailable{}}, "the secret store is unavailable right now; try again later", "Unavailable"},
      {E{E::KeyInvalidated{}}, "the key protecting the stored secret was invalidated; set the secret again",
       "KeyInvalidated"},
      {E{E::Corrupt{}}, "the stored secret is corrupt; delete it or set it again", "Corrupt"},
      {E{E::NoEndToEnd{}},
       "the secret was not stored: the device cannot back it up with end-to-end encryption (set a screen lock)",
       "SyncOff"},
      {E{E::TooManyRestorable{3}}, "the app already keeps 3 restorable secrets; delete one first",
       "TooManySecrets { limit: 3 }"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_string(c.error), c.display);
    EXPECT_EQ(fmt::format("{}", c.error), c.display);
    EXPECT_EQ(debug_string(c.error), c.debug);
  }
}

// The third member of the key is left at its default, and the tests below rely on that being the
// kind that is not synchronizable.
const SecretKey kToken{"ai.murmel.app", "MURMEL_REFRESH_TOKEN"};

// The loaded text, "<none>" for no item, "<error: ...>" for a failure.
std::string loaded_text(SecretStore& store, const SecretKey& key) {
  // take() gives two layers: the std::expected says whether the load worked, and the optional
  // inside says whether there was an item. The outer layer has to be tested first, because *result
  // is undefined when it holds an error.
  SecretLoad pending = store.load_secret(key);
  auto result = pending.take();
  if (!result) return "<error: " + to_string(result.error()) + ">";
  if (!*result) return "<none>";
  return std::string((*result)->view());
}

TEST(InProcessSecretStore, StoresReplacesLoadsAndDeletes) {
  InProcessSecretStore store;
  EXPECT_EQ(loaded_text(store, kToken), "<none>");
  // Deleting a missing item is a success that answers false. Comparing the whole expected with
  // false also fails the test if an error comes back.
  EXPECT_EQ(store.delete_secret(kToken).take(), false);

  ASSERT_TRUE(store.store_secret(kToken, "first").take().has_value());
  ASSERT_TRUE(store.store_secret(kToken, "second").take().has_value());  // storing twice replaces
  EXPECT_EQ(loaded_text(store, kToken), "second");

  // A synchronizable item with the same names is another item.
  EXPECT_EQ(loaded_text(store, SecretKey{kToken.service, kToken.account, true}), "<none>");

  EXPECT_EQ(store.delete_secret(kToken).take(), true);
  EXPECT_EQ(loaded_text(store, kToken), "<none>");
}

TEST(InProcessSecretStore, SizeLimitAndKeyCheckComeBeforeTheStore) {
  using E = SecretStoreError;
  InProcessSecretStore store;
  EXPECT_TRUE(store.store_secret(kToken, std::string(2560, 's')).take().has_value());
  auto too_large = store.store_secret(kToken, std::string(2561, 's')).take();
  ASSERT_FALSE(too_large.has_value());
  EXPECT_EQ(to_string(too_large.error()), "the secret is 2561 bytes; the limit is 2560");
  EXPECT_EQ(loaded_text(store, kToken), std::string(2560, 's'));  // the refused write lost nothing

  // From here on the store is set to answer Locked, so a key error has to come from a check made
  // before that failure applies.
  store.fail_with(E{E::Locked{}});
  const SecretKey slash{"a/b", "x"};
  EXPECT_EQ(loaded_text(store, slash), "<error: invalid secret key: Service is Slash>");
  EXPECT_EQ(store.delete_secret(SecretKey{"a", ""}).take().error(),
            (E{E::InvalidKey{SecretName::Account, SecretNameProblem::Empty}}));
  // A valid key does reach the failure, which shows that it was in force during the two checks
  // above.
  EXPECT_EQ(store.store_secret(kToken, "x").take().error(), E{E::Locked{}});
}

TEST(SecretBytes, MovesLeaveTheSourceEmptyAndCopiesAreExplicit) {
  SecretBytes a("token");
  SecretBytes b = std::move(a);
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is specified
  EXPECT_EQ(b.view(), "token");
  // c must own its bytes: b is overwritten next, and c still has to read "token".
  SecretBytes c = b.copy();
  b = SecretBytes("other");
  EXPECT_EQ(c.view(), "token");
  EXPECT_EQ(b.view(), "other");
  EXPECT_TRUE(SecretBytes("").empty());
}

TEST(SecretStoreDeath, AReadyResultIsTakenOnce) {
  InProcessSecretStore store;
  // The first take runs in the test's own process and must succeed. EXPECT_DEATH then runs the
  // second in a child process and matches the message against what the child prints to stderr.
  auto pending = store.delete_secret(kToken);
  (void)pending.take();
  EXPECT_DEATH((void)pending.take(), "a ready result was taken twice");
}

}  // namespace
}  // namespace vesk_platform
