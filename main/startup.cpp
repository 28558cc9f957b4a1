#include "main/startup.h"

#include "main/data_folder.h"
#include "main/startup_settings.h"

namespace murmel_main {

StartupState run_first_steps(const Environment& env, const LogLine& log) {
  StartupState state;
  state.data_folder = prepare_data_folder(env, log, state.notices);
  StartupSettings loaded = load_startup_settings(state.data_folder, env.lang, log, state.notices);
  state.settings = std::move(loaded.settings);
  state.first_run = loaded.first_run;
  return state;
}

}  // namespace murmel_main
