#include "framework/update/update_config.h"

#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "framework/base/data_home.h"
#include "framework/update/update_files.h"

namespace vesk_update {
namespace {

constexpr std::string_view kFromRunningApp = "from_running_app";
constexpr std::string_view kForBundle = "for_bundle";

UpdateError io_error(std::string message, std::string_view operation) {
  return UpdateError{UpdateError::Io{std::move(message), operation}};
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// How many ancestors up the bundle root is.
int root_depth(BundleLayout layout) {
  switch (layout) {
    case BundleLayout::macos_app: return 3;
    case BundleLayout::linux_dir: return 2;
    case BundleLayout::windows_msi: return 1;
  }
  return 1;
}

// The first of the three places the configuration may be packed that holds a regular file
// (links followed): beside the bundle's resources, at the bundle's top, beside the executable.
std::optional<std::filesystem::path> find_bundle_config(const std::filesystem::path& exe) {
  const std::filesystem::path folder = exe.parent_path();
  const std::filesystem::path candidates[] = {
      folder / ".." / "Resources" / bundle_config_file_name,
      folder / ".." / bundle_config_file_name,
      folder / bundle_config_file_name,
  };
  for (const auto& candidate : candidates) {
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::expected<std::filesystem::path, UpdateError> UpdateConfig::for_bundle(const std::filesystem::path& exe,
                                                                         BundleLayout layout) {
  std::filesystem::path root = exe;
  for (int step = 0; step < root_depth(layout); ++step) {
    // The root folder is its own parent_path(): the walk ends there, or "/x" would have a bundle.
    const std::filesystem::path parent = root.parent_path();
    if (root.empty() || parent == root || parent.empty()) {
      return std::unexpected(io_error(fmt::format("{} is not inside a bundle", exe.string()), kForBundle));
    }
    root = parent;
  }
  return root;
}

std::filesystem::path path_inside_bundle(const std::filesystem::path& exe, const std::filesystem::path& root) {
  auto exe_part = exe.begin();
  for (auto root_part = root.begin(); root_part != root.end(); ++root_part, ++exe_part) {
    if (exe_part == exe.end() || *exe_part != *root_part) return exe;
  }
  std::filesystem::path rest;
  for (; exe_part != exe.end(); ++exe_part) rest /= *exe_part;
  return rest;
}

std::expected<UpdateConfig, UpdateError> UpdateConfig::from_executable(const std::filesystem::path& exe,
                                                                       const std::optional<std::string>& home,
                                                                       const std::optional<std::string>& xdg_data_home) {
  const auto config_path = find_bundle_config(exe);
  if (!config_path) {
    return std::unexpected(
        io_error(fmt::format("no {} in this app; pack it with [update] in vesk.toml", bundle_config_file_name),
                 kFromRunningApp));
  }
  auto text = read_file_bytes(*config_path);
  if (!text) return std::unexpected(io_error(text.error().message(), kFromRunningApp));
  auto bundle = vesk_json::record_from_text<BundleConfig>(*text);
  if (!bundle) return std::unexpected(io_error(vesk_json::to_string(bundle.error()), kFromRunningApp));

  const auto data_home = vesk::data_home_folder(xdg_data_home, home);
  if (!data_home) {
    return std::unexpected(io_error("no user data directory (HOME / LOCALAPPDATA is not set)", kFromRunningApp));
  }

  std::error_code error;
  std::filesystem::path resolved = std::filesystem::canonical(exe, error);
  if (error) resolved = exe;
  auto root = for_bundle(resolved, bundle->layout);
  if (!root) return std::unexpected(root.error());

  auto key = parse_update_public_key(bundle->public_key);
  if (!key) return std::unexpected(key.error());

  UpdateConfig config;
  config.app_id = std::move(bundle->app_id);
  config.version = std::move(bundle->version);
  config.feed_url = std::move(bundle->feed_url);
  config.exe_relative_path = path_inside_bundle(resolved, *root);
  config.bundle_path = std::move(*root);
  config.updates_dir = *data_home / config.app_id / "updates";
  config.public_key = *key;
  config.layout = bundle->layout;
  return config;
}

std::expected<UpdateConfig, UpdateError> UpdateConfig::from_running_app() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    return std::unexpected(io_error(fmt::format("cannot find this executable: {}", error.message()), kFromRunningApp));
  }
  return from_executable(exe, environment("HOME"), environment("XDG_DATA_HOME"));
}

}  // namespace vesk_update
