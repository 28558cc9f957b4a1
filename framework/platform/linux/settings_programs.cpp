#include "framework/platform/linux/settings_programs.h"

#include <unistd.h>

#include <system_error>

#include "framework/platform/detached_process.h"

namespace vesk_platform {

std::span<const SettingsProgram> sound_settings_programs() {
  static const std::vector<SettingsProgram> programs = {{"gnome-control-center", {"sound"}}, {"pavucontrol", {}}};
  return programs;
}

std::optional<std::filesystem::path> find_program(std::string_view name, std::string_view search_path) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  while (true) {
    const std::size_t colon = search_path.find(':');
    const std::string_view folder = search_path.substr(0, colon);
    if (!folder.empty() && folder.front() == '/') {
      std::filesystem::path candidate = std::filesystem::path(folder) / name;
      std::error_code error;
      if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    if (colon == std::string_view::npos) return std::nullopt;
    search_path.remove_prefix(colon + 1);
  }
}

std::expected<std::string, std::string> start_settings_program(std::span<const SettingsProgram> programs,
                                                               std::string_view search_path) {
  for (const SettingsProgram& program : programs) {
    const std::optional<std::filesystem::path> found = find_program(program.name, search_path);
    if (!found) continue;
    std::string command = program.name;
    for (const std::string& argument : program.arguments) command += " " + argument;
    auto started = start_detached(found->string(), program.arguments);
    if (!started) return std::unexpected(command + " did not start: " + std::generic_category().message(started.error()));
    return command;
  }
  return std::unexpected(std::string());
}

}  // namespace vesk_platform
