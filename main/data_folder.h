#pragma once
// Start-up's data folder: where the settings (and later the history) live.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "main/environment.h"
#include "main/log_line.h"

namespace murmel_main {

// The bundle identifier; it names the data folder.
inline constexpr const char* kBundleId = "ai.murmel.app";

// `$XDG_DATA_HOME/ai.murmel.app` when XDG_DATA_HOME is an absolute path, else
// `$HOME/.local/share/ai.murmel.app`; "no home directory" without either.
std::expected<std::filesystem::path, std::string> data_folder_path(const Environment& env);

// Creates `folder` and its missing parents, each 0700. The error is "<folder>: <system error>".
std::expected<void, std::string> create_private_folder(const std::filesystem::path& folder);

// The folder used when the data folder is unavailable: `ai.murmel.app-<uid>` in the temporary
// folder, accepted only when it is a real directory (no symlink) owned by us with mode 0700; when
// it is not, a fresh private folder made with mkdtemp. `replaced` tells which happened.
struct FallbackFolder {
  std::filesystem::path path;
  bool replaced = false;  // the per-user name was unsafe, `path` is a fresh mkdtemp folder
};
FallbackFolder fallback_data_folder(const Environment& env);

// Step 2 of start-up: resolves and creates the data folder, falling back to the temporary folder
// with a notice; logs "startup: data folder <path>" in every case.
std::filesystem::path prepare_data_folder(const Environment& env, const LogLine& log,
                                          std::vector<std::string>& notices);

}  // namespace murmel_main
