/*
 * Writes the settings to disk, then carries the differences from the previous record to the
 * listener, the host, the microphone and the login item. save_settings drives this and ends by
 * rebuilding the engine; learn_from_edits reaches the same path with settings changed by what was
 * learned. The steps share service.settings, which has to be replaced before they run because they
 * read it and may correct it. Failures to write or to change the login item become notices and do
 * not stop the rest.
 */
#include "app/service/settings_save.h"
#include "app/service/recording_control.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "app/service/dictation_service.h"
#include "app/state/ui_changes.h"
#include "core/learn/learn_from_edit.h"
#include "core/settings/settings_file.h"
#include "framework/base/file_descriptor.h"
#include "framework/base/file_io.h"

namespace murmel_app {
namespace {

constexpr std::size_t MAX_TRANSLATE_TARGETS = 3;
// How many numbered copies beside a set-aside name that is taken are tried.
constexpr int MAX_ASIDE_NUMBER = 99;

murmel::SettingsError io_error(int error_number) {
  return murmel::SettingsError::io(std::generic_category().message(error_number));
}

// Copies the file at `from` to the new file `to` (never replacing one); 0, EEXIST when `to` is
// taken, or another errno. A copy that cannot be finished is removed.
int copy_to_new_file(int from, const std::filesystem::path& to) {
  // O_EXCL makes the check for a free name and the creation one step, so a file that appears in
  // between is not overwritten; mode 0600 leaves the copy to its owner alone.
  const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno;
  vesk::FileDescriptor target(fd);
  int error = 0;
  char buffer[16384];
  if (::lseek(from, 0, SEEK_SET) < 0) error = errno;
  while (error == 0) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (n == 0) break;
    error = vesk::write_all(target.get(), std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  if (error == 0) error = vesk::full_sync(target.get());
  // The close runs in either case, but its error counts only when nothing failed earlier, so the
  // first cause is the one returned.
  if (const int closed = target.close(); error == 0) error = closed;
  if (error != 0) ::unlink(to.c_str());
  return error;
}

// The settings file start-up could not read nor move aside still stands where the save writes:
// it is copied to "settings.json.unreadable" (or the first free numbered name beside it) first,
// so that what the user had is not replaced with nothing kept.
std::expected<void, murmel::SettingsError> keep_unreadable_settings(const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open from hanging if a FIFO stands at this path; the type checks below
  // then turn it away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return {};  // gone meanwhile: nothing left to keep
    return std::unexpected(io_error(errno));
  }
  vesk::FileDescriptor source(fd);
  struct stat info {};
  // Asks the open descriptor rather than the path, so the file checked is the file copied even if
  // the name is changed meanwhile.
  if (::fstat(source.get(), &info) != 0) return std::unexpected(io_error(errno));
  if (S_ISDIR(info.st_mode)) return std::unexpected(io_error(EISDIR));
  if (!S_ISREG(info.st_mode)) return std::unexpected(murmel::SettingsError::io("not a regular file"));
  std::filesystem::path aside = path;
  aside += ".unreadable";
  // Number 0 is the plain name, so 100 names are tried. With ".unreadable" and ".unreadable.1"
  // taken, the copy becomes ".unreadable.2". Only EEXIST moves on to the next name; another error
  // ends the attempt.
  for (int number = 0; number <= MAX_ASIDE_NUMBER; ++number) {
    std::filesystem::path target = aside;
    if (number > 0) target += fmt::format(".{}", number);
    const int error = copy_to_new_file(source.get(), target);
    if (error == EEXIST) continue;
    if (error != 0) return std::unexpected(io_error(error));
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    // Syncing the file does not make its directory entry durable; the folder is synced too, so
    // that the copy's name is on disk before the original is replaced.
    vesk::FileDescriptor folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_fd) return std::unexpected(io_error(errno));
    if (const int synced = vesk::full_sync(folder_fd.get()); synced != 0) return std::unexpected(io_error(synced));
    return {};
  }
  return std::unexpected(io_error(EEXIST));
}

std::expected<void, murmel::SettingsError> write_settings_file(DictationService& service,
                                                              const murmel::Settings& settings) {
  // The flag falls only once the copy is kept. If keeping it fails, the function returns before
  // the save, the old file stays untouched and the next save tries again.
  if (service.unreadable_settings_in_place) {
    auto kept = keep_unreadable_settings(service.settings_path);
    if (!kept) return kept;
    service.unreadable_settings_in_place = false;
  }
  return murmel::save_settings(service.settings_path, settings);
}

// Asks the login item for `enabled`: a failure is a notice, and the status is read again so that
// what is shown stays true.
LoginItemAnswer change_login_item(DictationService& service, bool enabled) {
  using vesk_platform::LoginItemStatus;
  LoginItemAnswer answer;
  if (service.login_item) {
    auto set = service.login_item->set_login_item(enabled);
    if (set) {
      answer.status = *set;
    } else {
      answer.problem = fmt::format("launch at login: {}", vesk_platform::to_string(set.error()));
      state::push_notice(*service.shared, *answer.problem);
      answer.status = service.login_item->login_item_status();
    }
  }
  if (answer.status == LoginItemStatus::RequiresApproval) {
    state::push_notice(*service.shared, std::string(LOGIN_ITEM_APPROVAL));
  }
  // Follows the status, not the request: asking for true and ending at NotRegistered leaves false
  // here. Without a login item the status stays Unavailable, which also gives false.
  service.settings.launch_at_login = starts_at_login(answer.status);
  return answer;
}

void publish_login_item(DictationService& service, const LoginItemAnswer& answer) {
  const std::string text = login_item_text(answer.status);
  const bool starts = service.settings.launch_at_login;
  service.shared->publish([&](state::UiState& ui) {
    ui.login_item = text;
    ui.login_item_problem = answer.problem;
    ui.settings.launch_at_login = starts;
    // Goes up with each answer, even one whose text and problem equal the last.
    ++ui.login_item_answers;
  });
}

void apply_microphone(DictationService& service) {
  // The keyboard session ends before the device is changed, whether or not a recording is running.
  end_keyboard_session(service, std::string(KEYBOARD_MICROPHONE_CHANGED));
  MicrophoneOwner& microphone = service.microphone;
  microphone.device = service.settings.microphone;
  // The next recording opens the newly chosen device; a streaming one changes at its next opening.
  if (microphone.open && !microphone.capturing) {
    close_microphone(microphone);
    microphone.open = false;
    microphone.capturing = false;
  }
  service.log("microphone: selected");
}

}  // namespace

bool starts_at_login(vesk_platform::LoginItemStatus status) {
  return status == vesk_platform::LoginItemStatus::Enabled || status == vesk_platform::LoginItemStatus::RequiresApproval;
}

LoginItemAnswer start_login_item(DictationService& service, bool first_run) {
  using vesk_platform::LoginItemStatus;
  LoginItemAnswer answer;
  if (service.login_item) answer.status = service.login_item->login_item_status();
  // Only NotRegistered leads to a request, so an item already enabled or waiting for approval is
  // not asked for again. After the first run, a launch setting that is on registers nothing here.
  if (first_run && service.settings.launch_at_login && answer.status == LoginItemStatus::NotRegistered) {
    answer = change_login_item(service, true);
    service.log(fmt::format("launch at login: first run: {}", login_item_text(answer.status)));
  }
  service.settings.launch_at_login = starts_at_login(answer.status);
  return answer;
}

void save_settings(DictationService& service, murmel::Settings settings) {
  // Trimmed before anything else uses the list, so the file, the record and the published state
  // agree: five targets become the first three.
  if (settings.translate_targets.size() > MAX_TRANSLATE_TARGETS) settings.translate_targets.resize(MAX_TRANSLATE_TARGETS);
  if (auto written = write_settings_file(service, settings); !written) {
    state::push_notice(*service.shared, fmt::format("settings not saved: {}", murmel::to_string(written.error())));
  }

  // The new record is in place before the steps below, since apply_microphone reads the device
  // from it and change_login_item writes the launch setting into it. The old one is kept for the
  // comparisons.
  const murmel::Settings previous = std::exchange(service.settings, settings);
  if (previous.shortcuts != settings.shortcuts) {
    (void)service.shortcuts.send(settings.shortcuts);  // a listener that is gone drops it
  }
  if (previous.interface_language != settings.interface_language) {
    service.host->set_interface_language(settings.interface_language);
    service.host->refresh_menu(service.signed_in, settings.interface_language);
  }
  if (previous.microphone != settings.microphone) apply_microphone(service);
  if (previous.launch_at_login != settings.launch_at_login) {
    publish_login_item(service, change_login_item(service, settings.launch_at_login));
    // Takes the corrected value back into the local copy; otherwise the publish below would show
    // the requested value again. The file, written earlier, still holds the request, and
    // start_login_item settles that at the next start.
    settings.launch_at_login = service.settings.launch_at_login;
  }
  service.translate_index = 0;
  if (previous.show_in_dock != settings.show_in_dock) service.host->set_dock_icon_visible(settings.show_in_dock);
  service.shared->publish([&](state::UiState& ui) { ui.settings = settings; });
  // Runs on every save, even one that changes nothing compared above, and comes last so that the
  // record is already corrected.
  rebuild_engine(service);
}

void learn_from_edits(DictationService& service) {
  if (!service.learn_candidate) return;
  // Without an inserter the field cannot be read back, so the candidate is dropped and later calls
  // return at the first check.
  if (!service.inserter) {
    service.learn_candidate.reset();
    return;
  }
  std::optional<murmel::LearnResult> learned;
  {
    // Held for the read-back alone: the result is declared outside this block so that notices,
    // saving and the engine rebuild happen with the lock released.
    std::lock_guard lock(*service.inserter_lock);
    learned = murmel::learn_from_edit(service.learn_candidate, *service.inserter, service.settings);
  }
  if (!learned) return;
  for (const std::string& term : learned->announced) state::push_notice(*service.shared, murmel::learned_notice(term));
  save_settings(service, std::move(learned->settings));
}

}  // namespace murmel_app
