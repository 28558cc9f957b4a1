#pragma once
// The settings file: reading it (with migration of older layouts) and saving it atomically.
#include <expected>
#include <filesystem>

#include "core/settings/settings.h"
#include "core/settings/settings_error.h"

namespace murmel {

// Reads `settings.json` at `path`. A missing file gives the defaults for "en-US"; the file itself is
// never written here, so a migrated record reaches the disk only with the next save.
std::expected<Settings, SettingsError> load_settings(const std::filesystem::path& path);

// Reads a document text: parse, version check, migration, record reading, then the corrections
// made after reading (at most three translate targets, version 7).
std::expected<Settings, SettingsError> settings_from_text(std::string_view text);

// Writes `settings` to `path` (the path of `settings.json`) through `settings.json.tmp` beside it:
// a stale temporary file is removed first, the new one is created 0600, written, fully synced and
// renamed over the old file, and then the folder is synced. On failure the old file is untouched.
std::expected<void, SettingsError> save_settings(const std::filesystem::path& path, const Settings& settings);

}  // namespace murmel
