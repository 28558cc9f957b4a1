#include "main/quit_watchdog.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <variant>

namespace murmel_main {
namespace {

void to_stderr(std::string_view line) { std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data()); }

// The service never stops, so nothing but the watchdog ends this child.
void watchdog_child(int watchdogs) {
  const auto sink = vesk_app::new_app_event_sink();
  std::mutex mutex;
  std::condition_variable exits_posted;
  int exits = 0;
  vesk_app::event_sink_set_notify(sink, std::make_shared<const std::function<void()>>([&] {
                                    for (const auto& command : vesk_app::event_sink_drain(sink)) {
                                      if (!std::holds_alternative<vesk_app::Exit>(command)) continue;
                                      const std::lock_guard lock(mutex);
                                      ++exits;
                                      exits_posted.notify_all();
                                    }
                                  }));
  std::mutex gate_mutex;
  std::condition_variable gate_open;
  bool open = false;
  // The first wait of each watchdog returns at once; the wait before the forced exit holds until
  // every watchdog has asked the host to quit, so the first forced exit ends them all.
  const QuitSleep sleep = [&](std::chrono::milliseconds wait) {
    if (wait == kQuitHostAfter) return;
    std::unique_lock lock(gate_mutex);
    gate_open.wait(lock, [&] { return open; });
  };
  for (int i = 0; i < watchdogs; ++i) start_quit_watchdog(sink, to_stderr, sleep);
  {
    std::unique_lock lock(mutex);
    exits_posted.wait(lock, [&] { return exits == watchdogs; });
  }
  to_stderr("host quit posted " + std::to_string(watchdogs) + " times");
  {
    const std::lock_guard lock(gate_mutex);
    open = true;
  }
  gate_open.notify_all();
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));  // the host never ends its loop
}

TEST(QuitWatchdogDeathTest, AsksTheHostThenForcesTheExitWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(watchdog_child(1), ::testing::ExitedWithCode(0),
              "^quit: still running after 2 s; asking the host to quit\n"
              "host quit posted 1 times\n"
              "quit: forcing exit\n$");
}

TEST(QuitWatchdogDeathTest, TwoQuitsStartTwoWatchdogsAndTheFirstForcedExitEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(watchdog_child(2), ::testing::ExitedWithCode(0),
              "^quit: still running after 2 s; asking the host to quit\n"
              "quit: still running after 2 s; asking the host to quit\n"
              "host quit posted 2 times\n"
              "quit: forcing exit\n");
}

}  // namespace
}  // namespace murmel_main
