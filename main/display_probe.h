#pragma once
// Whether this session has an X display to open windows on. Tried once at entry, before any
// thread exists and before the quit signals are blocked: the answer decides both.
#include <expected>
#include <optional>
#include <string>

namespace murmel_main {

// Opens the display named by `display` (the value of DISPLAY) and closes it again. The error is
// the reason to run without windows: "DISPLAY is not set", or "cannot open display <name>".
std::expected<void, std::string> probe_display(const std::optional<std::string>& display);

// "startup: no display (<reason>); running without windows"
std::string no_display_line(const std::string& reason);

}  // namespace murmel_main
