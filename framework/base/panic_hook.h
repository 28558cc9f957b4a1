#pragma once
// One process-wide hook that sees every fatal stop before the process ends: a `vesk::fatal` call
// and an exception that escaped to `std::terminate`. The application installs a hook that writes
// the report into its log; without one, a stop prints its message to standard error as always.
#include <optional>
#include <string>

namespace vesk {

struct PanicReport {
  // "file:line:column" of the fatal call, or "uncaught exception" when the stop came from
  // std::terminate and no source location is known.
  std::string location;
  // The message, when the stop carried text (an uncaught exception carries it when it is a
  // std::string, a string literal or a std::exception; see exception_text.h).
  std::optional<std::string> message;
};

// "panicked at <location>", then ":", a line break and the message when there is one.
std::string describe(const PanicReport& report);

// A plain function: the hook holds no state of its own.
using PanicHook = void (*)(const PanicReport& report);

// Installs `hook` (nullptr removes it), replacing the previous one, and routes std::terminate
// through it. The hook runs on the stopping thread; the process aborts when it returns.
void set_panic_hook(PanicHook hook);

// Runs the installed hook with `report`. Returns false when no hook is installed, or when this
// thread is already inside the hook (a second stop while reporting the first is not reported
// again, so a failing hook cannot recurse forever).
bool run_panic_hook(const PanicReport& report);

}  // namespace vesk
