/*
 * Holds secret bytes in memory that is zeroed before it is freed, turns secret store errors into
 * text, and checks keys and secrets against the store's limits. Errors have two renderings, a
 * sentence and a compact debug form, and both build on the same small name tables and on a helper
 * for the cause of a failed operation. The checks run names first and size second, and they return
 * the first problem found as an error value, without contacting a store.
 */
#include "framework/platform/secret_store.h"

#include <string.h>

#include <array>
#include <utility>

#include "framework/base/overloaded.h"
#include "framework/base/utf8.h"

namespace vesk_platform {

// Copies the bytes into a buffer of exactly their size; the caller's own copy is untouched and
// remains the caller's to clear. Empty input allocates nothing and leaves the pointer null.
SecretBytes::SecretBytes(std::string_view bytes) {
  if (bytes.empty()) return;
  data_ = std::make_unique<char[]>(bytes.size());
  size_ = bytes.size();
  capacity_ = bytes.size();
  std::memcpy(data_.get(), bytes.data(), bytes.size());
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : data_(std::move(other.data_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

// The old contents are wiped first, because assigning the pointer alone would free the old buffer
// with the secret still in it. Without the self test, moving an object onto itself would wipe its
// own secret.
SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    wipe();
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

SecretBytes::~SecretBytes() { wipe(); }

// Zeroing has to come before the buffer is released. A null pointer, as in an empty or moved-from
// object, returns early, so repeated calls do nothing.
void SecretBytes::wipe() {
  if (!data_) return;
  // explicit_bzero is never elided as a dead store, unlike memset before a free.
  ::explicit_bzero(data_.get(), size_);
  ::explicit_bzero(data_.get(), capacity_);
  data_.reset();
  size_ = 0;
  capacity_ = 0;
}

// The enum value is the index into the table, so the names must stay in the order of the
// enumerators. A value past the end makes at() throw std::out_of_range; the two tables below work
// the same way.
std::string_view to_string(SecretStoreReason reason) {
  static constexpr std::array<std::string_view, 6> names = {
      "NoAdapter", "NoSecretService", "NoKeychain", "Platform", "Browser", "RestorableNotDeclared"};
  return names.at(static_cast<std::size_t>(reason));
}

std::string_view to_string(SecretName name) { return name == SecretName::Service ? "Service" : "Account"; }

std::string_view to_string(SecretNameProblem problem) {
  static constexpr std::array<std::string_view, 5> names = {"Empty", "TooLong", "Nul", "Slash", "NotUtf8"};
  return names.at(static_cast<std::size_t>(problem));
}

std::string_view to_string(SecretOperation operation) {
  static constexpr std::array<std::string_view, 3> names = {"Get", "Set", "Delete"};
  return names.at(static_cast<std::size_t>(operation));
}

namespace {

// Only an OS failure adds a value, e.g. status 5 gives "OS error 5". The visitor has no catch-all,
// so a new kind of cause needs its own branch here and in cause_debug.
std::string cause_text(const SecretFailureCause& cause) {
  using C = SecretFailureCause;
  return std::visit(vesk::Overloaded{
                        [](const C::Os& os) { return fmt::format("OS error {}", os.status); },
                        [](const C::Io&) { return std::string("a file operation failed"); },
                        [](const C::Decrypt&) { return std::string("the encrypted session could not decrypt a reply"); },
                        [](const C::Bus&) { return std::string("a D-Bus call failed"); },
                        [](const C::UnexpectedReply&) { return std::string("an unexpected Secret Service reply"); },
                    },
                    cause.kind);
}

// Several labels differ from the type names: Io prints File, Decrypt prints Crypto and
// UnexpectedReply prints Protocol.
std::string cause_debug(const SecretFailureCause& cause) {
  using C = SecretFailureCause;
  return std::visit(vesk::Overloaded{
                        [](const C::Os& os) { return fmt::format("Os({})", os.status); },
                        [](const C::Io&) { return std::string("File"); },
                        [](const C::Decrypt&) { return std::string("Crypto"); },
                        [](const C::Bus&) { return std::string("Bus"); },
                        [](const C::UnexpectedReply&) { return std::string("Protocol"); },
                    },
                    cause.kind);
}

// Returns the first problem in this order, so a name with several faults reports one. The length
// is in bytes, and a name exactly at the limit passes. A slash is refused for the service only:
// "a/b" gives Slash as a service but is accepted as an account.
std::optional<SecretNameProblem> name_problem(std::string_view name, bool is_service) {
  if (name.empty()) return SecretNameProblem::Empty;
  if (name.size() > kSecretNameLimit) return SecretNameProblem::TooLong;
  if (name.find('\0') != std::string_view::npos) return SecretNameProblem::Nul;
  if (is_service && name.find('/') != std::string_view::npos) return SecretNameProblem::Slash;
  // Such a name reached the keyring daemon only as a critical warning and a store that "worked"
  // but could never be read or deleted again.
  if (!vesk::is_valid_utf8(name)) return SecretNameProblem::NotUtf8;
  return std::nullopt;
}

}  // namespace

// The sentences carry sizes, statuses, counts and fixed words, not the secret or the key's own
// names. A service containing a slash reads "invalid secret key: Service is Slash".
std::string to_string(const SecretStoreError& error) {
  using E = SecretStoreError;
  return std::visit(
      vesk::Overloaded{
          [](const E::NoStore& e) { return fmt::format("no OS secret store is available ({})", to_string(e.reason)); },
          [](const E::InvalidKey& e) {
            return fmt::format("invalid secret key: {} is {}", to_string(e.name), to_string(e.problem));
          },
          [](const E::TooLarge& e) {
            return fmt::format("the secret is {} bytes; the limit is {}", e.size, kSecretSizeLimit);
          },
          [](const E::Locked&) {
            return std::string(
                "access to the secret store was denied or the store is locked; unlock it and try again");
          },
          [](const E::MissingEntitlement&) {
            return std::string(
                "the app is not entitled to the Keychain access group; add it to the keychain-access-groups "
                "entitlement");
          },
          [](const E::Failed& e) {
            return fmt::format("the secret store failed to {} the secret: {}", to_string(e.operation),
                               cause_text(e.cause));
          },
          [](const E::Unavailable&) { return std::string("the secret store is unavailable right now; try again later"); },
          [](const E::KeyInvalidated&) {
            return std::string("the key protecting the stored secret was invalidated; set the secret again");
          },
          [](const E::Corrupt&) { return std::string("the stored secret is corrupt; delete it or set it again"); },
          [](const E::NoEndToEnd&) {
            return std::string(
                "the secret was not stored: the device cannot back it up with end-to-end encryption (set a screen "
                "lock)");
          },
          [](const E::TooManyRestorable& e) {
            return fmt::format("the app already keeps {} restorable secrets; delete one first", e.count);
          },
      },
      error.kind);
}

// Some labels differ from the type names, e.g. Locked prints Denied and Failed prints Backend.
// Doubled braces are fmt's escape for a single one, so a size of 9000 gives "TooLarge { len: 9000
// }".
std::string debug_string(const SecretStoreError& error) {
  using E = SecretStoreError;
  return std::visit(vesk::Overloaded{
                        [](const E::NoStore& e) { return fmt::format("Unsupported {{ store: {} }}", to_string(e.reason)); },
                        [](const E::InvalidKey& e) {
                          return fmt::format("InvalidKey {{ field: {}, problem: {} }}", to_string(e.name),
                                             to_string(e.problem));
                        },
                        [](const E::TooLarge& e) { return fmt::format("TooLarge {{ len: {} }}", e.size); },
                        [](const E::Locked&) { return std::string("Denied"); },
                        [](const E::MissingEntitlement&) { return std::string("MissingEntitlement"); },
                        [](const E::Failed& e) {
                          return fmt::format("Backend {{ operation: {}, failure: {} }}", to_string(e.operation),
                                             cause_debug(e.cause));
                        },
                        [](const E::Unavailable&) { return std::string("Unavailable"); },
                        [](const E::KeyInvalidated&) { return std::string("KeyInvalidated"); },
                        [](const E::Corrupt&) { return std::string("Corrupt"); },
                        [](const E::NoEndToEnd&) { return std::string("SyncOff"); },
                        [](const E::TooManyRestorable& e) {
                          return fmt::format("TooManySecrets {{ limit: {} }}", e.count);
                        },
                    },
                    error.kind);
}

// The service is checked first, so when both names are bad only the service is reported.
std::expected<void, SecretStoreError> validate_secret_names(const SecretKey& key) {
  if (auto problem = name_problem(key.service, true)) {
    return std::unexpected(SecretStoreError{SecretStoreError::InvalidKey{SecretName::Service, *problem}});
  }
  if (auto problem = name_problem(key.account, false)) {
    return std::unexpected(SecretStoreError{SecretStoreError::InvalidKey{SecretName::Account, *problem}});
  }
  return {};
}

// A bad name is reported even if the secret is also too large. The size is in bytes, the limit
// itself is allowed, and an empty secret passes.
std::expected<void, SecretStoreError> check_secret_to_store(const SecretKey& key, std::string_view secret) {
  if (auto valid = validate_secret_names(key); !valid) return valid;
  if (secret.size() > kSecretSizeLimit) {
    return std::unexpected(SecretStoreError{SecretStoreError::TooLarge{secret.size()}});
  }
  return {};
}

}  // namespace vesk_platform
