#pragma once
// The application's panic hook: a fatal stop on any thread leaves one entry in the log.
#include "framework/base/panic_hook.h"

namespace murmel_app {

// Logs "PANIC in thread <name>: <description>", a line break and the stopping thread's backtrace
// as one entry.
void log_panic(const vesk::PanicReport& report);

// Makes log_panic the process's panic hook, replacing any earlier one.
void install_log_panic_hook();

}  // namespace murmel_app
