/*
 * Stores the levels to bring back as JSON and applies them to the devices again. Each entry pairs
 * a saved level with the one applied over it, and restoring puts back just the parts of a target
 * that still read as applied. restore_journal reads the file, walks its entries from last to first
 * and removes the file once no entry has failed. The JSON descriptions at the top define the file
 * format, so renaming a key there makes existing journals unreadable.
 */
#include "framework/platform/audio_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "framework/base/file_io.h"
#include "framework/json/json.h"

using vesk_platform::AudioLevel;
using vesk_platform::AudioTarget;
using vesk_platform::AudioTargetKind;
using vesk_platform::audio_journal::Entry;

template <>
struct vesk_json::JsonEnum<AudioTargetKind> {
  static constexpr std::array names = {EnumName{AudioTargetKind::OutputDevice, "OutputDevice"},
                                       EnumName{AudioTargetKind::AppSession, "AppSession"}};
};

template <>
struct vesk_json::JsonRecord<AudioTarget> {
  static constexpr std::string_view name = "AudioTarget";
  static constexpr auto fields = std::tuple{required("id", &AudioTarget::id), required("kind", &AudioTarget::kind),
                                            optional("app", &AudioTarget::app)};
};

template <>
struct vesk_json::JsonRecord<AudioLevel> {
  static constexpr std::string_view name = "AudioLevel";
  static constexpr auto fields =
      std::tuple{required("volumes", &AudioLevel::volumes), required("muted", &AudioLevel::muted)};
};

// The record rules for reading; writing spells a volume that is not finite as null.
template <>
struct vesk_json::JsonCodec<AudioLevel> {
  static std::expected<AudioLevel, JsonError> read(const JsonNode& node) { return read_as_record<AudioLevel>(node); }
  // Must spell the same keys as the record above, since reading goes through that record.
  static void write(JsonWriter& out, const AudioLevel& level) {
    out.begin_object();
    out.key("volumes");
    out.begin_array();
    for (float v : level.volumes) {
      // JSON has no spelling for NaN or infinity.
      if (std::isfinite(v)) {
        out.f32(v);
      } else {
        out.null();
      }
    }
    out.end_array();
    out.key("muted");
    out.boolean(level.muted);
    out.end_object();
  }
};

template <>
struct vesk_json::JsonRecord<Entry> {
  static constexpr std::string_view name = "Entry";
  static constexpr auto fields = std::tuple{required("target", &Entry::target), required("saved", &Entry::saved),
                                            required("applied", &Entry::applied)};
};

namespace vesk_platform {

std::string audio_journal::encode(const std::vector<Entry>& entries) { return vesk_json::write_compact(entries); }

SystemAudioError journal_error(const std::filesystem::path& path, int system_error) {
  return {SystemAudioError::JournalFailed{path.string(), std::strerror(system_error)}};
}

// The name is fixed, "duck.json" giving "duck.corrupt", so a later corrupt journal replaces an
// earlier one.
std::filesystem::path corrupt_journal_path(const std::filesystem::path& journal) {
  std::filesystem::path moved = journal;
  moved.replace_extension("corrupt");
  return moved;
}

namespace {

// The whole file, or the errno of the failure.
std::expected<std::string, int> read_whole(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  std::string text;
  char buffer[8192];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal has taken no data and is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first because close() may overwrite errno.
      const int error = errno;
      ::close(fd);
      return std::unexpected(error);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace

std::expected<std::optional<std::vector<Entry>>, SystemAudioError> read_journal(const std::filesystem::path& path) {
  auto text = read_whole(path);
  if (!text) {
    // No file means nothing to restore, an empty optional and not an error. It is also what a
    // cleared journal looks like.
    if (text.error() == ENOENT) return std::optional<std::vector<Entry>>{};
    return std::unexpected(journal_error(path, text.error()));
  }
  auto entries = vesk_json::record_from_text<std::vector<Entry>>(*text);
  if (!entries) {
    // Set aside rather than deleted: the levels in it may still be worth reading by hand.
    const std::filesystem::path moved = corrupt_journal_path(path);
    std::error_code ignored;
    // With the file out of the way, the next read finds no journal instead of failing on the same
    // text again.
    std::filesystem::rename(path, moved, ignored);
    return std::unexpected(SystemAudioError{SystemAudioError::JournalFailed{
        path.string(), fmt::format("{}; moved to {}", vesk_json::to_string(entries.error()), moved.string())}});
  }
  return std::optional<std::vector<Entry>>(std::move(*entries));
}

std::expected<void, SystemAudioError> write_journal(const std::filesystem::path& path,
                                                    const std::vector<Entry>& entries) {
  if (entries.empty()) {
    // An empty list is kept as no file at all. One that is already absent counts as success, so
    // clearing twice does no harm.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(journal_error(path, errno));
    return {};
  }
  // Private like every other file in the data folder.
  if (const int error = vesk::write_file_atomically(path, audio_journal::encode(entries), 0600); error != 0) {
    return std::unexpected(journal_error(path, error));
  }
  return {};
}

std::expected<TargetRestore, SystemAudioError> restore_audio_target(VolumeControl& control, const Entry& entry) {
  auto current = control.read_level(entry.target);
  if (!current) return std::unexpected(current.error());
  const bool volumes_ours = volumes_equal(current->volumes, entry.applied.volumes);
  const bool mute_ours = current->muted == entry.applied.muted;
  // Volumes and mute are judged separately. With 0.8 saved and 0.4 applied, a user who has only
  // muted meanwhile gets 0.8 back and stays muted, and the outcome reports both a user change and
  // a write.
  const AudioLevel wanted{volumes_ours ? entry.saved.volumes : current->volumes,
                          mute_ours ? entry.saved.muted : current->muted};
  TargetRestore outcome{!volumes_ours || !mute_ours, false};
  // The tolerance above only tells the user's level from ours: a level that is off the one to
  // set back at all is written, or a duck within 1 % of the saved level would stay.
  if (wanted.muted == current->muted && wanted.volumes == current->volumes) return outcome;
  auto written = write_level(control, entry.target, wanted);
  if (!written) return std::unexpected(written.error());
  outcome.wrote = true;
  return outcome;
}

std::expected<RestoreReport, SystemAudioError> restore_journal(VolumeControl& control,
                                                               const std::filesystem::path& path) {
  auto entries = read_journal(path);
  if (!entries) return std::unexpected(entries.error());
  RestoreReport report;
  if (!*entries) return report;
  std::uint64_t failed = 0;
  std::optional<SystemAudioError> first;
  // From the last entry to the first: a target the ducker was moving is listed once more with
  // the move, which must be taken back before its own entry can meet the level it names.
  for (auto entry = (*entries)->rbegin(); entry != (*entries)->rend(); ++entry) {
    // With 0.8 saved, 0.4 applied and a move to 0.2 listed after it, a device at 0.2 goes to 0.4
    // and then to 0.8. If the move never happened, the device reads 0.4, the last entry is kept as
    // the user's and the first one brings back 0.8.
    auto restored = restore_audio_target(control, *entry);
    if (restored) {
      ++(restored->user_changed ? report.kept : report.restored);
    } else if (restored.error().is<SystemAudioError::TargetGone>()) {
      // A vanished target has nothing left to restore, so it does not hold back the removal of the
      // journal.
      ++report.gone;
    } else {
      ++failed;
      if (!first) first = restored.error();
    }
  }
  // The file stays whole, including entries already put back, so another run can retry. Those no
  // longer read as applied and are normally left alone then.
  if (first) return std::unexpected(restore_failed(failed, report, std::move(*first)));
  if (auto removed = write_journal(path, {}); !removed) return std::unexpected(removed.error());
  return report;
}

}  // namespace vesk_platform
