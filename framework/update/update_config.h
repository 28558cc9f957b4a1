#pragma once
// What the update client knows about the installed application: the configuration file packed
// into the bundle (vesk-update.json), where the bundle and the updates folder are, and the key.
//
// On Linux the application is installed as a folder B holding the executable as bin/murmel and
// the configuration as B/vesk-update.json, with layout `linux_dir` (the bundle root is the
// executable's second ancestor). Installation renames B, so B's parent must be writable by the
// user. The updates folder is <data home>/<app_id>/updates, where the data home is
// $XDG_DATA_HOME when that is absolute, else $HOME/.local/share.
#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/json/record.h"
#include "framework/update/public_key.h"
#include "framework/update/release_kinds.h"
#include "framework/update/update_error.h"

namespace vesk_update {

// How the executable sits inside the installed bundle, which gives the bundle root. Read also as
// a one-key object with a null value.
enum class BundleLayout : std::uint8_t {
  macos_app,    // the third ancestor (name.app/Contents/MacOS/name)
  linux_dir,    // the second ancestor (B/bin/murmel)
  windows_msi,  // the folder holding the executable
};

// The content of vesk-update.json; all five keys are required, others are skipped.
struct BundleConfig {
  std::string feed_url;
  std::string public_key;  // standard Base64 of the 32-byte Ed25519 key
  std::string app_id;
  std::string version;
  BundleLayout layout = BundleLayout::linux_dir;
  bool operator==(const BundleConfig&) const = default;
};

// The name of the configuration file inside the bundle.
inline constexpr std::string_view bundle_config_file_name = "vesk-update.json";

// The client's configuration; read-only once built.
struct UpdateConfig {
  std::string app_id;
  std::string version;
  std::string feed_url;
  std::filesystem::path bundle_path;        // the installed bundle's root (the base of delta packages)
  std::filesystem::path exe_relative_path;  // the executable inside the bundle
  std::filesystem::path updates_dir;        // state.json, pending.json and the staged releases
  UpdatePublicKey public_key;
  BundleLayout layout = BundleLayout::linux_dir;
  // The user-input pause after which the Idle policy may install.
  std::chrono::seconds idle_after{600};
  // How often the feed is checked; nothing means never.
  std::optional<std::chrono::seconds> check_every = std::chrono::seconds{21'600};
  // An offered release is downloaded and staged without asking.
  bool auto_download = true;
  // The policy a newly staged release gets (unless the saved one is Now).
  InstallPolicy install_policy = InstallPolicy::Idle;

  // The configuration of the running executable (/proc/self/exe) and the process environment.
  static std::expected<UpdateConfig, UpdateError> from_running_app();

  // The steps of from_running_app for the executable at `exe` and the given HOME and
  // XDG_DATA_HOME. `exe` is the path as the system names it; links in it are resolved for the
  // bundle root, not for finding the configuration file.
  static std::expected<UpdateConfig, UpdateError> from_executable(const std::filesystem::path& exe,
                                                                  const std::optional<std::string>& home,
                                                                  const std::optional<std::string>& xdg_data_home);

  // The bundle root of the executable at `exe` for `layout`, or "<exe> is not inside a bundle"
  // when the path has too few ancestors.
  static std::expected<std::filesystem::path, UpdateError> for_bundle(const std::filesystem::path& exe,
                                                                      BundleLayout layout);
};

// `exe` with `root` removed from its front; `exe` itself when it does not start with `root`.
std::filesystem::path path_inside_bundle(const std::filesystem::path& exe, const std::filesystem::path& root);

}  // namespace vesk_update

template <>
struct vesk_json::JsonEnum<vesk_update::BundleLayout> {
  static constexpr std::array names = {
      vesk_json::EnumName{vesk_update::BundleLayout::macos_app, "macos_app"},
      vesk_json::EnumName{vesk_update::BundleLayout::linux_dir, "linux_dir"},
      vesk_json::EnumName{vesk_update::BundleLayout::windows_msi, "windows_msi"},
  };
};

template <>
struct vesk_json::JsonRecord<vesk_update::BundleConfig> {
  using T = vesk_update::BundleConfig;
  static constexpr std::string_view name = "BundleConfig";
  static constexpr auto fields = std::tuple{
      vesk_json::required("feed_url", &T::feed_url),   vesk_json::required("public_key", &T::public_key),
      vesk_json::required("app_id", &T::app_id),       vesk_json::required("version", &T::version),
      vesk_json::required("layout", &T::layout),
  };
};
