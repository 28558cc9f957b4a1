#pragma once
// The program entry: process set-up, the start line, and the exit status.
#include <expected>
#include <string>

#include "main/log_line.h"
#include "main/run_app.h"

namespace murmel_main {

// "startup: murmel 0.1.1 (<os> <arch>)" for the system this binary was built for.
std::string start_line();

// Keeps freed memory for the next frame (`vesk::keep_freed_memory`), ignores SIGPIPE and reopens
// closed standard streams on /dev/null.
void prepare_process();

// The last line and the exit status of a run: "exit: host loop ended" and 0 on success,
// "exit: host loop failed: <error>" and 1 on an error text; a run that handed over to another
// has said so already and ends with 0.
int finish_run(const std::expected<RunEnded, std::string>& outcome, const LogLine& log);

// Runs the program; returns the process exit status (finish_run's).
int app_main();

}  // namespace murmel_main
