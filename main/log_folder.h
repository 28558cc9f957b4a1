#pragma once
// Where the program keeps its log: `$XDG_STATE_HOME/Murmel` when XDG_STATE_HOME is an absolute
// path, else `$HOME/.local/state/Murmel`.
#include <filesystem>
#include <optional>

#include "main/environment.h"

namespace murmel_main {

// Nothing without a usable home (HOME unset or empty and no absolute XDG_STATE_HOME). Creates nothing.
std::optional<std::filesystem::path> log_folder(const Environment& env);

// Steps 1 to 3 of the entry: resolves the log folder, creates it and its missing parents (0700),
// and stores `murmel.log` inside it in the process's log file slot; an absent path when there is
// no folder or it cannot be made. Returns what was stored.
std::optional<std::filesystem::path> prepare_log_file(const Environment& env);

}  // namespace murmel_main
