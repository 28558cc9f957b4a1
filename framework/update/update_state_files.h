#pragma once
// The two JSON files of the updates folder U: state.json (what the user and the worker decided)
// and pending.json (what a rollback needs between an installation and its confirmation). Both
// are written with the pretty layout, keys in declaration order and null for absent optional
// values, straight into the file (no temporary file); both are read leniently.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "framework/json/record.h"
#include "framework/update/release_kinds.h"
#include "framework/update/update_config.h"
#include "framework/update/update_error.h"

namespace vesk_update {

// What the application shows about a release.
struct UpdateInfo {
  std::optional<std::string> store_version;
  std::optional<std::int64_t> version_code;
  std::optional<std::uint32_t> staleness_days;
  std::uint8_t priority = 0;
  bool flexible = false;
  bool immediate = false;
  std::string notes;
  std::optional<std::uint64_t> download_bytes;
  bool operator==(const UpdateInfo&) const = default;
};

// A release that is downloaded, verified and rebuilt, waiting to be installed.
struct Staged {
  std::string version;
  UpdateInfo info;
  ArtifactKind kind = ArtifactKind::bundle;
  std::string path;  // the staged folder (bundle) or file (msi), as the bytes of the path
  bool operator==(const Staged&) const = default;
};

// The content of U/state.json.
struct Saved {
  std::vector<std::string> skipped;  // skipped and failed versions, in the order added
  std::optional<Staged> staged;
  std::optional<InstallPolicy> install;  // nothing: no installation planned
  bool operator==(const Saved&) const = default;
};

// The content of U/pending.json.
struct PendingInstall {
  std::string version;           // the version that was installed
  std::string previous_version;  // the version that ran before
  std::string bundle;            // the installed bundle's root folder
  std::string previous;          // the folder holding the replaced release
  std::uint32_t attempts = 0;    // trial starts of the installed release so far
  bool operator==(const PendingInstall&) const = default;
};

inline constexpr std::string_view state_file_name = "state.json";
inline constexpr std::string_view pending_file_name = "pending.json";

// Writes `saved` to <updates_dir>/state.json. Failures (the folder, a path that is not valid
// UTF-8, the write) are dropped: the file then keeps its former content.
void save_update_state(const UpdateConfig& config, const Saved& saved);

// U/state.json, or an empty record when it is missing, unreadable, not a Saved record (a
// missing `skipped` included) or followed by anything but white space.
Saved load_update_state(const std::filesystem::path& updates_dir);

// A `staged` value: a Staged record or null.
std::expected<std::optional<Staged>, vesk_json::JsonError> read_staged_update(const vesk_json::JsonNode& node);

// U/pending.json, or nothing when it is missing, unreadable, invalid or lacks a key.
std::optional<PendingInstall> read_pending_install(const std::filesystem::path& updates_dir);

// Writes U/pending.json and flushes it and U to the disk. Failures are `Install` errors:
// "<path>: <system error>" for the folder or the file, "path contains invalid UTF-8 characters"
// for a path that cannot be written.
std::expected<void, UpdateError> write_pending_install(const std::filesystem::path& updates_dir,
                                                       const PendingInstall& pending);

}  // namespace vesk_update

template <>
struct vesk_json::JsonRecord<vesk_update::UpdateInfo> {
  using T = vesk_update::UpdateInfo;
  static constexpr std::string_view name = "UpdateInfo";
  static constexpr auto fields = std::tuple{
      vesk_json::optional("store_version", &T::store_version),
      vesk_json::optional("version_code", &T::version_code),
      vesk_json::optional("staleness_days", &T::staleness_days),
      vesk_json::required("priority", &T::priority),
      vesk_json::required("flexible", &T::flexible),
      vesk_json::required("immediate", &T::immediate),
      vesk_json::required("notes", &T::notes),
      vesk_json::optional("download_bytes", &T::download_bytes),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_update::Staged> {
  using T = vesk_update::Staged;
  static constexpr std::string_view name = "Staged";
  static constexpr auto fields = std::tuple{
      vesk_json::required("version", &T::version),
      vesk_json::required("info", &T::info),
      vesk_json::required("kind", &T::kind),
      vesk_json::required("path", &T::path),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_update::Saved> {
  using T = vesk_update::Saved;
  static constexpr std::string_view name = "Saved";
  static constexpr auto fields = std::tuple{
      vesk_json::required("skipped", &T::skipped),
      vesk_json::optional("staged", &T::staged),
      vesk_json::optional("install", &T::install),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_update::PendingInstall> {
  using T = vesk_update::PendingInstall;
  static constexpr std::string_view name = "PendingInstall";
  static constexpr auto fields = std::tuple{
      vesk_json::required("version", &T::version),
      vesk_json::required("previous_version", &T::previous_version),
      vesk_json::required("bundle", &T::bundle),
      vesk_json::required("previous", &T::previous),
      vesk_json::required("attempts", &T::attempts),
  };
};
