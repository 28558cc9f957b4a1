#pragma once
// The desktop's own settings programs, started as a desktop launcher starts them: looked up in
// the search path's folders, run without a shell and never waited for.
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesk_platform {

struct SettingsProgram {
  std::string name;
  std::vector<std::string> arguments;
};

// GNOME's sound panel first; PulseAudio's volume control runs on every other desktop.
std::span<const SettingsProgram> sound_settings_programs();

// The first folder of `search_path` (colon-separated, as PATH) that holds an executable file
// `name`. Empty and relative folders are passed over: they would name whatever folder the
// program happens to run in.
std::optional<std::filesystem::path> find_program(std::string_view name, std::string_view search_path);

// Starts the first of `programs` found on `search_path` and answers its command line ("gnome-control-center
// sound"). The failure names a program that was found and did not start; with none found it is
// empty, and the caller says what to install.
std::expected<std::string, std::string> start_settings_program(std::span<const SettingsProgram> programs,
                                                               std::string_view search_path);

}  // namespace vesk_platform
