#include "main/log_folder.h"

#include "app/log/log_writer.h"
#include "framework/base/diagnostics.h"
#include "main/data_folder.h"

namespace murmel_main {

namespace fs = std::filesystem;

std::optional<fs::path> log_folder(const Environment& env) {
  if (env.xdg_state_home && fs::path(*env.xdg_state_home).is_absolute()) return fs::path(*env.xdg_state_home) / "Murmel";
  // An empty HOME would put the folder under the working directory; it counts as no home.
  if (!env.home || env.home->empty()) return std::nullopt;
  return fs::path(*env.home) / ".local" / "state" / "Murmel";
}

std::optional<fs::path> prepare_log_file(const Environment& env) {
  std::optional<fs::path> file;
  if (std::optional<fs::path> folder = log_folder(env)) {
    // A folder that cannot be made means no log file for this run; standard error still gets every line.
    if (create_private_folder(*folder)) file = *folder / "murmel.log";
  }
  murmel_app::set_log_file_path(file);
  // The framework's own lines ("vesk: …") belong in the same file.
  vesk::set_diagnostic_log(&murmel_app::log_diagnostic);
  return file;
}

}  // namespace murmel_main
