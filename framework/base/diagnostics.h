#pragma once
// The framework's own diagnostics: one line each, "vesk: " and what happened. They go to standard
// error, and to the application's log as well once it has named one, so that a log file holds
// what the framework said about the run beside the application's lines.
#include <string_view>

namespace vesk {

// Writes `line` ("vesk: …", with or without its line break) as one line: line breaks inside it
// (an error text quoted from a library) become spaces.
void diagnostic(std::string_view line);

// Where diagnostics go besides standard error: a function that takes the line without its line
// break, on whatever thread the diagnostic was written. Null: standard error only.
using DiagnosticLog = void (*)(std::string_view line);
void set_diagnostic_log(DiagnosticLog log);

}  // namespace vesk
