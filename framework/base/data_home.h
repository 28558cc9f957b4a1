#pragma once
// This desktop's place for application data, where macOS has "Library/Application Support":
// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share. Start-up's data folder and
// the framework's app-data anchor both live there.
#include <filesystem>
#include <optional>
#include <string>

namespace vesk {

// Nothing without an absolute XDG_DATA_HOME and without HOME; an empty HOME counts as none, since
// it would put the data under whatever the working directory is.
std::optional<std::filesystem::path> data_home_folder(const std::optional<std::string>& xdg_data_home,
                                                      const std::optional<std::string>& home);

}  // namespace vesk
