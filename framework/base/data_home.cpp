/*
 * Chooses the folder purely from the two values passed in, without checking that it exists.
 */
#include "framework/base/data_home.h"

namespace vesk {

std::optional<std::filesystem::path> data_home_folder(const std::optional<std::string>& xdg_data_home,
                                                      const std::optional<std::string>& home) {
  // An empty or relative value is not absolute and falls through to home.
  if (xdg_data_home && std::filesystem::path(*xdg_data_home).is_absolute()) return std::filesystem::path(*xdg_data_home);
  if (!home || home->empty()) return std::nullopt;
  return std::filesystem::path(*home) / ".local" / "share";
}

}  // namespace vesk
