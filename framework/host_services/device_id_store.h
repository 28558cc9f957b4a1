#pragma once
// One stable device id per installation and application: a small text file in the app-data
// directory, created once under an exclusive lock and published by a hard link, so that every
// process opening the same directory ends up with the same id and never sees half a file.
//
// An older "device_id" whose text is not an id of the current form is left untouched: its text is
// reported as the legacy id and the current id lives in "device_id.replacement" beside it.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/host_services/app_data.h"
#include "framework/identity/id128.h"

namespace vesk_host_services {

inline constexpr std::string_view kPlatformId = "desktop";
inline constexpr std::string_view kStorage = "app data";

struct DeviceIdentity {
  vesk_identity::Id128 device_id;  // text form "dev_" and 26 characters
  std::optional<std::string> legacy_device_id;
  std::string platform_id{kPlatformId};
  std::string storage{kStorage};
  bool operator==(const DeviceIdentity&) const = default;
};

enum class DeviceIdFile { primary, replacement };
std::string_view file_name(DeviceIdFile which);  // "device_id", "device_id.replacement"
inline constexpr std::string_view kLockFileName = "device_id.lock";

// The id as stored: "dev_" and 26 characters.
std::string device_id_text(const vesk_identity::Id128& id);

// The bytes of the file, nothing when it does not exist, or "cannot read <path>: <error>".
std::expected<std::optional<std::string>, std::string> read_device_id_file(const std::filesystem::path& dir,
                                                                           DeviceIdFile which);

// The id in a file's bytes: the whole text, trimmed of white space, in the "dev" typed form.
std::optional<vesk_identity::Id128> parse_device_id(std::string_view bytes);

struct StoredIdentity {
  vesk_identity::Id128 device_id;
  std::optional<std::string> legacy_device_id;
  bool operator==(const StoredIdentity&) const = default;
};
struct NoStoredIdentity {
  bool primary_is_not_an_id = false;  // "device_id" exists but holds no id
  bool operator==(const NoStoredIdentity&) const = default;
};
using StoredIdentityRead = std::variant<StoredIdentity, NoStoredIdentity>;

// The legacy id is the primary text, trimmed, when it is UTF-8, non-empty and not `chosen`'s text.
StoredIdentity assemble_device_identity(const std::optional<std::string>& primary_text,
                                        const vesk_identity::Id128& chosen);

std::expected<StoredIdentityRead, std::string> read_device_identity(const std::filesystem::path& dir);

// Writes `text` to `which` atomically; an existing file wins and the text is then discarded.
std::expected<void, std::string> write_device_id_file(const std::filesystem::path& dir, DeviceIdFile which,
                                                      std::string_view text);

// Locates the app-data directory, reads the identity, and creates one under the lock when there
// is none. Errors are the texts above or a StorageError's text.
std::expected<DeviceIdentity, std::string> establish_device_identity(
    std::string_view application_id, const AppDataEnvironment& env = AppDataEnvironment::from_process());

}  // namespace vesk_host_services
