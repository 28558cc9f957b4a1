/*
 * Picks the settings a run starts with and reports how it came by them. One stat separates a first
 * run from a later one, and a load that fails falls back to defaults instead of ending start-up.
 * Whichever branch is taken, the result carries settings to run with, and its two flags are never
 * both set.
 */
#include "main/startup_settings.h"

#include <sys/stat.h>

#include <cstdio>

#include "core/settings/settings_file.h"
#include "framework/base/utf8.h"

namespace murmel_main {

std::string first_run_locale(const std::optional<std::string>& lang) {
  if (lang && vesk::is_valid_utf8(*lang)) return *lang;
  return "en-US";
}

StartupSettings load_startup_settings(const std::filesystem::path& data_folder,
                                      const std::optional<std::string>& lang, const LogLine& log,
                                      std::vector<std::string>& notices) {
  const std::filesystem::path path = data_folder / "settings.json";
  StartupSettings result;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    result.settings = murmel::Settings::for_locale(first_run_locale(lang));
    result.first_run = true;
  } else if (auto loaded = murmel::load_settings(path)) {
    result.settings = std::move(*loaded);
  } else {
    std::filesystem::path aside = path;
    // Appends to the whole name, giving settings.json.unreadable; replace_extension would drop the
    // .json.
    aside += ".unreadable";
    // A failure leaves the file where it is; the service then copies it aside before it saves.
    result.unreadable_in_place = std::rename(path.c_str(), aside.c_str()) != 0;
    std::string message = "settings could not be read (" + murmel::to_string(loaded.error()) + "); defaults are in use";
    // Logged before the move below, which leaves the string with no dependable content.
    log("startup: " + message);
    notices.push_back(std::move(message));
    result.settings = murmel::Settings::for_locale("en-US");
  }
  log(std::string("startup: settings loaded (first run: ") + (result.first_run ? "true" : "false") + ")");
  return result;
}

}  // namespace murmel_main
