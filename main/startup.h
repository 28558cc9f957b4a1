#pragma once
// The start-up sequence, as far as it runs before the host loop exists.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "framework/platform/volume_control.h"
#include "main/environment.h"
#include "main/instance_lock.h"
#include "main/log_line.h"

namespace murmel_main {

struct StartupState {
  std::vector<std::string> notices;  // in the order they arose: data folder before settings
  std::filesystem::path data_folder;
  murmel::Settings settings;
  bool first_run = false;
  bool unreadable_settings_in_place = false;  // see StartupSettings::unreadable_in_place
  // The data folder's lock; none when the folder could not be locked at all.
  std::shared_ptr<InstanceLock> folder_lock;
};

// Another run holds the data folder's lock: nothing in the folder was opened beyond the lock file.
struct AnotherRunHoldsFolder {};

// Steps 1 to 3: the notice list, the data folder, the settings. The data folder is locked before
// anything in it is read, and stays locked until the process ends; a lock that cannot be taken
// for another reason (a folder without locks) is logged and the run goes on without it.
std::expected<StartupState, AnotherRunHoldsFolder> run_first_steps(const Environment& env, const LogLine& log);

// The recovery journal of other applications' audio in the data folder.
inline constexpr const char* kAudioJournalName = "system-audio.json";

// Step 4: puts back what a previous run left ducked, from the journal in `data_folder`, last
// entry first (the latest duck undone first), and removes the journal when no entry failed. A
// failure is logged only; the journal then stays for the next start.
void restore_other_apps_audio(const std::filesystem::path& data_folder, vesk_platform::VolumeControl& control,
                              const LogLine& log);

// Steps 1 to 5: then the process-wide Localizer speaks the settings' interface language.
std::expected<StartupState, AnotherRunHoldsFolder> run_startup_steps(const Environment& env, const LogLine& log,
                                                                     vesk_platform::VolumeControl& control);

}  // namespace murmel_main
