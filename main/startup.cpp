/*
 * Runs the start-up steps in an order that protects the data folder: find it, lock it, read the
 * settings, undo leftover ducking, set the interface language. run_startup_steps chains
 * run_first_steps and restore_other_apps_audio around one StartupState. Another run holding the
 * lock is the one error these steps return; a folder that cannot be locked or a failed audio
 * recovery is logged and start-up continues.
 */
#include "main/startup.h"

#include <optional>

#include "app/i18n/interface_language.h"
#include "framework/platform/audio_journal.h"
#include "main/data_folder.h"
#include "main/instance_lock.h"
#include "main/startup_settings.h"

namespace murmel_main {
namespace {

using vesk_platform::SystemAudioError;

std::expected<void, SystemAudioError> recover_audio(const std::filesystem::path& journal,
                                                    vesk_platform::VolumeControl& control) {
  auto entries = vesk_platform::read_journal(journal);
  if (!entries) return std::unexpected(entries.error());
  // Nothing recorded: success, with no target touched and no journal written.
  if (!*entries) return {};
  // At start-up `restored` counts targets that had to be set back and `kept` those already as
  // saved (or changed by the user since).
  vesk_platform::RestoreReport counts;
  std::uint64_t failed = 0;
  std::optional<SystemAudioError> last;
  for (auto entry = (*entries)->rbegin(); entry != (*entries)->rend(); ++entry) {
    auto restored = vesk_platform::restore_audio_target(control, *entry);
    if (restored) {
      ++(restored->wrote ? counts.restored : counts.kept);
    } else if (restored.error().is<SystemAudioError::TargetGone>()) {
      // A target that no longer exists is not a failure, so it does not by itself keep the journal
      // for another start.
      ++counts.gone;
    } else {
      ++failed;
      last = restored.error();
    }
  }
  // The last error is returned together with the counts. With three entries, one set back, one
  // gone and one failing, that is failed = 1, restored = 1 and gone = 1, and the journal is left
  // as it was.
  if (last) return std::unexpected(vesk_platform::restore_failed(failed, counts, std::move(*last)));
  return vesk_platform::write_journal(journal, {});
}

}  // namespace

std::expected<StartupState, AnotherRunHoldsFolder> run_first_steps(const Environment& env, const LogLine& log) {
  StartupState state;
  state.data_folder = prepare_data_folder(env, log, state.notices);
  auto lock = InstanceLock::take(state.data_folder / kInstanceLockName);
  if (lock) {
    state.folder_lock = std::make_shared<InstanceLock>(std::move(*lock));
  } else if (std::holds_alternative<LockHeld>(lock.error())) {
    return std::unexpected(AnotherRunHoldsFolder{});
  } else {
    log("startup: the data folder could not be locked: " + std::get<LockFailed>(lock.error()).reason);
  }
  StartupSettings loaded = load_startup_settings(state.data_folder, env.lang, log, state.notices);
  state.settings = std::move(loaded.settings);
  state.first_run = loaded.first_run;
  state.unreadable_settings_in_place = loaded.unreadable_in_place;
  return state;
}

void restore_other_apps_audio(const std::filesystem::path& data_folder, vesk_platform::VolumeControl& control,
                              const LogLine& log) {
  if (auto recovered = recover_audio(data_folder / kAudioJournalName, control); !recovered) {
    log("startup: other apps' audio could not be restored: " + vesk_platform::to_string(recovered.error()));
  }
}

std::expected<StartupState, AnotherRunHoldsFolder> run_startup_steps(const Environment& env, const LogLine& log,
                                                                     vesk_platform::VolumeControl& control) {
  auto state = run_first_steps(env, log);
  if (!state) return state;
  // Reached only when no other run was found holding the folder; otherwise this could undo the
  // ducking of a run still at work.
  restore_other_apps_audio(state->data_folder, control, log);
  // Step 5: the settings alone choose the interface locale, never the system's.
  murmel_app::i18n::install_interface_localizer(state->settings.interface_language);
  return state;
}

}  // namespace murmel_main
