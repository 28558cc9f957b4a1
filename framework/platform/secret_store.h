#pragma once
// The OS secret store: small secrets (a refresh token) kept outside every file of ours, named by a
// service and an account.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>

#include "framework/base/ready.h"

namespace vesk_platform {

// The largest secret a store takes, in bytes.
inline constexpr std::size_t kSecretSizeLimit = 2560;
// The longest service or account name, in bytes.
inline constexpr std::size_t kSecretNameLimit = 256;

struct SecretKey {
  std::string service;  // 1 to 256 bytes of UTF-8, no NUL byte, no "/"
  std::string account;  // 1 to 256 bytes of UTF-8, no NUL byte
  bool synchronizable = false;  // whether the item may follow the user to other devices
  bool operator==(const SecretKey&) const = default;
};

// Secret bytes in a buffer of their own, wiped over its length and then its whole capacity when
// freed, so no copy of a token outlives its holder in the heap. Move-only: every copy is explicit.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::string_view bytes);
  SecretBytes(SecretBytes&& other) noexcept;
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes();

  std::string_view view() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  SecretBytes copy() const { return SecretBytes(view()); }

 private:
  void wipe();

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Shown by these names in both text forms.
enum class SecretStoreReason : std::uint8_t { NoAdapter, NoSecretService, NoKeychain, Platform, Browser, RestorableNotDeclared };
enum class SecretName : std::uint8_t { Service, Account };
// NotUtf8: the Secret Service speaks names as D-Bus strings, which must be well-formed UTF-8.
enum class SecretNameProblem : std::uint8_t { Empty, TooLong, Nul, Slash, NotUtf8 };
enum class SecretOperation : std::uint8_t { Get, Set, Delete };

std::string_view to_string(SecretStoreReason reason);
std::string_view to_string(SecretName name);
std::string_view to_string(SecretNameProblem problem);
std::string_view to_string(SecretOperation operation);

// Why a store call failed underneath.
struct SecretFailureCause {
  struct Os {
    std::int32_t status = 0;
    bool operator==(const Os&) const = default;
  };
  struct Io {
    bool operator==(const Io&) const = default;
  };
  struct Decrypt {
    bool operator==(const Decrypt&) const = default;
  };
  struct Bus {
    bool operator==(const Bus&) const = default;
  };
  struct UnexpectedReply {
    bool operator==(const UnexpectedReply&) const = default;
  };
  using Kind = std::variant<Os, Io, Decrypt, Bus, UnexpectedReply>;
  Kind kind;
  bool operator==(const SecretFailureCause&) const = default;
};

struct SecretStoreError {
  struct NoStore {
    SecretStoreReason reason = SecretStoreReason::NoAdapter;
    bool operator==(const NoStore&) const = default;
  };
  struct InvalidKey {
    SecretName name = SecretName::Service;
    SecretNameProblem problem = SecretNameProblem::Empty;
    bool operator==(const InvalidKey&) const = default;
  };
  struct TooLarge {
    std::size_t size = 0;
    bool operator==(const TooLarge&) const = default;
  };
  struct Locked {
    bool operator==(const Locked&) const = default;
  };
  struct MissingEntitlement {
    bool operator==(const MissingEntitlement&) const = default;
  };
  struct Failed {
    SecretOperation operation = SecretOperation::Get;
    SecretFailureCause cause;
    bool operator==(const Failed&) const = default;
  };
  struct Unavailable {
    bool operator==(const Unavailable&) const = default;
  };
  struct KeyInvalidated {
    bool operator==(const KeyInvalidated&) const = default;
  };
  struct Corrupt {
    bool operator==(const Corrupt&) const = default;
  };
  struct NoEndToEnd {
    bool operator==(const NoEndToEnd&) const = default;
  };
  struct TooManyRestorable {
    std::size_t count = 0;
    bool operator==(const TooManyRestorable&) const = default;
  };

  // The tag byte is the position.
  using Kind = std::variant<NoStore, InvalidKey, TooLarge, Locked, MissingEntitlement, Failed, Unavailable,
                            KeyInvalidated, Corrupt, NoEndToEnd, TooManyRestorable>;
  Kind kind;

  bool operator==(const SecretStoreError&) const = default;
  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind);
  }
};

// The sentence shown to the user, e.g. "no OS secret store is available (NoSecretService)".
std::string to_string(const SecretStoreError& error);
// The form the account code writes into its log lines, e.g. "Unsupported { store: NoSecretService }",
// "Denied", "Backend { operation: Set, failure: Bus }".
std::string debug_string(const SecretStoreError& error);

// Checks the service, then the account: 1 to 256 bytes, no NUL byte, no "/" in the service, and
// well-formed UTF-8. The first violation found is the answer.
std::expected<void, SecretStoreError> validate_secret_names(const SecretKey& key);

// The checks every store makes before it stores anything: the names, then the size limit.
std::expected<void, SecretStoreError> check_secret_to_store(const SecretKey& key, std::string_view secret);

using SecretLoad = vesk::Ready<std::expected<std::optional<SecretBytes>, SecretStoreError>>;
using SecretStoreResult = vesk::Ready<std::expected<void, SecretStoreError>>;
using SecretDelete = vesk::Ready<std::expected<bool, SecretStoreError>>;

// Each operation does its work at once and hands back an already-completed result.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // The stored secret; none when there is no such item.
  virtual SecretLoad load_secret(const SecretKey& key) = 0;
  // Stores the secret, replacing an item stored before under the same key.
  virtual SecretStoreResult store_secret(const SecretKey& key, std::string_view secret) = 0;
  // True when an item was deleted, false when there was none.
  virtual SecretDelete delete_secret(const SecretKey& key) = 0;
};

}  // namespace vesk_platform

template <>
struct fmt::formatter<vesk_platform::SecretStoreError> : fmt::formatter<std::string_view> {
  auto format(const vesk_platform::SecretStoreError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_platform::to_string(e), ctx);
  }
};
