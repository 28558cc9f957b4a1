#pragma once
// The start-up sequence, as far as it runs before the host loop exists.
#include <filesystem>
#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "main/environment.h"
#include "main/log_line.h"

namespace murmel_main {

struct StartupState {
  std::vector<std::string> notices;  // in the order they arose: data folder before settings
  std::filesystem::path data_folder;
  murmel::Settings settings;
  bool first_run = false;
};

// Steps 1 to 3: the notice list, the data folder, the settings.
StartupState run_first_steps(const Environment& env, const LogLine& log);

}  // namespace murmel_main
