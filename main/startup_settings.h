#pragma once
// Start-up's settings step: first run, loaded settings, or an unreadable file set aside.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "main/log_line.h"

namespace murmel_main {

struct StartupSettings {
  murmel::Settings settings;
  bool first_run = false;
  // The file could not be read and could not be moved aside either: it still stands at its
  // place, and the first save must keep a copy before replacing it.
  bool unreadable_in_place = false;
};

// The locale text of a first run: LANG unchanged when it is set and valid UTF-8, else "en-US".
std::string first_run_locale(const std::optional<std::string>& lang);

// Step 3 of start-up for `<data_folder>/settings.json`. No readable metadata: a first run with the
// defaults for `lang`. Otherwise the file is loaded; on failure it is moved to
// `settings.json.unreadable` (when that fails, `unreadable_in_place` is set), the reason is logged
// and noticed, and the defaults for "en-US" are used.
// Ends with "startup: settings loaded (first run: <flag>)".
StartupSettings load_startup_settings(const std::filesystem::path& data_folder,
                                      const std::optional<std::string>& lang, const LogLine& log,
                                      std::vector<std::string>& notices);

}  // namespace murmel_main
