#pragma once
// The recovery journal: what is ducked right now, written before every device write that lowers
// a target or moves a lowered one, so that the next start can put other applications' audio back
// after a crash. While a held target moves, its entry is followed by a second one from its current
// level to the planned one; the start undoes entries from the last to the first.
//
// Format: compact JSON, a list of entries, each {"target":{"id","kind","app"},"saved":{"volumes",
// "muted"},"applied":{...}} with the keys in that order; a volume that is not finite is written
// as null. Reading refuses a missing or repeated key and ignores keys of other names; an entry,
// a target and a level may also be lists of their values in key order, and a kind may be an
// object with the variant name as its only key.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/platform/system_audio.h"
#include "framework/platform/system_audio_error.h"
#include "framework/platform/volume_control.h"

namespace vesk_platform {
namespace audio_journal {

struct Entry {
  AudioTarget target;
  AudioLevel saved;
  AudioLevel applied;
};

std::string encode(const std::vector<Entry>& entries);

}  // namespace audio_journal

// JournalFailed with the path's display text and the system error's text.
SystemAudioError journal_error(const std::filesystem::path& path, int system_error);

// Where an unreadable journal is set aside: the same name with the extension "corrupt".
std::filesystem::path corrupt_journal_path(const std::filesystem::path& journal);

// The entries of the journal at `path`: nothing when there is no file; a file that does not parse
// is moved to the corrupt path and gives JournalFailed "<parse error>; moved to <path>".
std::expected<std::optional<std::vector<audio_journal::Entry>>, SystemAudioError> read_journal(
    const std::filesystem::path& path);

// Replaces the journal with `entries` (created 0600, synced); no entries remove it (a missing
// file is no error).
std::expected<void, SystemAudioError> write_journal(const std::filesystem::path& path,
                                                    const std::vector<audio_journal::Entry>& entries);

// What putting one target back did: whether the user had changed it since it was lowered
// (their changes are kept), and whether anything had to be written.
struct TargetRestore {
  bool user_changed = false;
  bool wrote = false;
};

// Sets the saved volumes back unless the user changed them from `applied`, and the saved mute
// unless the user changed it. The levels' tolerance decides only what the user changed; anything
// that differs from the level to set back is written.
std::expected<TargetRestore, SystemAudioError> restore_audio_target(VolumeControl& control,
                                                                    const audio_journal::Entry& entry);

// Puts back every entry of the journal at `path`, the last first, and removes the file; when some
// target failed, the file stays for the next try and the outcome is RestoreFailed with the
// first error.
std::expected<RestoreReport, SystemAudioError> restore_journal(VolumeControl& control,
                                                               const std::filesystem::path& path);

}  // namespace vesk_platform
