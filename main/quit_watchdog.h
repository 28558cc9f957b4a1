#pragma once
// Makes sure a quit ends the process: the service is asked first (request_quit), then the
// watchdog asks the host to end its loop and, should that not happen either, ends the process.
#include <chrono>
#include <functional>

#include "framework/app/app_loop/event_sink.h"
#include "main/log_line.h"

namespace murmel_main {

// How the watchdog waits; tests pass one that returns at once.
using QuitSleep = std::function<void(std::chrono::milliseconds)>;

inline constexpr std::chrono::milliseconds kQuitHostAfter{2000};
inline constexpr std::chrono::milliseconds kQuitForceAfter{1000};

// Waits 2 s, asks the host to end its loop, waits 1 s more, then ends the process with status 0.
// Never returns.
[[noreturn]] void quit_watchdog(const vesk_app::AppEventSink& sink, const LogLine& log, const QuitSleep& sleep);

// Runs quit_watchdog on the detached thread "murmel-quit". A thread that cannot start is ignored:
// the service's own quit path still ends the run.
void start_quit_watchdog(vesk_app::AppEventSink sink, LogLine log, QuitSleep sleep);
// The same with the process's log writer and real sleeps.
void start_quit_watchdog(vesk_app::AppEventSink sink);

}  // namespace murmel_main
