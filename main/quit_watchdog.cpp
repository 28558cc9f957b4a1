/*
 * Ends a stalled quit in two stages, a posted host request and then _Exit, 3 s after the start in
 * all. Nothing cancels the countdown, so it must start only once the process is meant to end.
 */
#include "main/quit_watchdog.h"

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "app/log/log_writer.h"
#include "framework/app/app_loop/host_event_adapter.h"
#include "framework/base/thread.h"

namespace murmel_main {

void quit_watchdog(const vesk_app::AppEventSink& sink, const LogLine& log, const QuitSleep& sleep) {
  sleep(kQuitHostAfter);
  log("quit: still running after 2 s; asking the host to quit");
  vesk_app::post_host_request(sink, vesk_app::HostQuitRequest{});
  sleep(kQuitForceAfter);
  log("quit: forcing exit");
  // Detached threads are still running: no static destructors underneath them, as in main().
  std::fflush(nullptr);
  std::_Exit(0);
}

// The sink, log and sleep are moved into the closure, so the detached thread owns what it uses
// after the caller has returned.
void start_quit_watchdog(vesk_app::AppEventSink sink, LogLine log, QuitSleep sleep) {
  (void)vesk::spawn_named(
      "murmel-quit",
      [sink = std::move(sink), log = std::move(log), sleep = std::move(sleep)] { quit_watchdog(sink, log, sleep); },
      vesk::kDefaultThreadStack);
}

void start_quit_watchdog(vesk_app::AppEventSink sink) {
  start_quit_watchdog(std::move(sink), murmel_app::log_line,
                      [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); });
}

}  // namespace murmel_main
