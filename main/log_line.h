#pragma once
// Where start-up writes its lines. Until the log writer exists every line goes to standard error.
#include <functional>
#include <string_view>

namespace murmel_main {

using LogLine = std::function<void(std::string_view line)>;

// Writes `line` and a line break to standard error.
void log_to_stderr(std::string_view line);

}  // namespace murmel_main
