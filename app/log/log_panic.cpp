/*
 * Builds the whole panic text first and hands it to log_line in one call, so other threads' lines
 * cannot split it in the log file.
 */
#include "app/log/log_panic.h"

#include "app/log/log_writer.h"
#include "framework/base/backtrace.h"
#include "framework/base/thread.h"

namespace murmel_app {

void log_panic(const vesk::PanicReport& report) {
  log_line("PANIC in thread " + vesk::current_thread_name() + ": " + vesk::describe(report) + "\n" +
           vesk::render_backtrace());
}

void install_log_panic_hook() { vesk::set_panic_hook(log_panic); }

}  // namespace murmel_app
