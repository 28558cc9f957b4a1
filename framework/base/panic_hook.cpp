/*
 * Keeps one process-wide hook in an atomic pointer and leads `std::terminate` to it.
 * `terminate_through_hook` builds a report from the exception in flight, offers it to
 * `run_panic_hook`, falls back to the earlier handler if the hook did not run, and aborts in
 * either case.
 */
#include "framework/base/panic_hook.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "framework/base/exception_text.h"

namespace vesk {
namespace {

std::atomic<PanicHook> g_hook{nullptr};
thread_local bool t_in_hook = false;

// The handler std::terminate had before ours; used when no hook is installed.
std::terminate_handler g_previous_terminate = nullptr;

PanicReport report_for_current_exception() {
  return PanicReport{"uncaught exception", exception_text(std::current_exception())};
}

[[noreturn]] void terminate_through_hook() {
  if (!run_panic_hook(report_for_current_exception())) {
    if (g_previous_terminate != nullptr) g_previous_terminate();
  }
  std::abort();
}

}  // namespace

std::string describe(const PanicReport& report) {
  std::string text = "panicked at " + report.location;
  if (report.message) {
    text += ":\n";
    text += *report.message;
  }
  return text;
}

void set_panic_hook(PanicHook hook) {
  static std::once_flag terminate_installed;
  // Once per process: a second `set_terminate` would hand back our own handler as the previous
  // one, and the fallback would then call itself.
  std::call_once(terminate_installed, [] { g_previous_terminate = std::set_terminate(terminate_through_hook); });
  g_hook.store(hook);
}

bool run_panic_hook(const PanicReport& report) {
  const PanicHook hook = g_hook.load();
  // The flag is per thread, so a stop on another thread still reaches the hook.
  if (hook == nullptr || t_in_hook) return false;
  t_in_hook = true;
  hook(report);
  t_in_hook = false;
  return true;
}

}  // namespace vesk
