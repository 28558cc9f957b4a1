// The real program at rest costs next to nothing: with the main window shown and nothing on it
// changing, and with no window open at all, it uses under 1 % of a core (under the address
// sanitizer 2 %) and makes no X requests, read from outside it (/proc), not from a timing of its
// own code.
// Google Test first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <unistd.h>

#include <iostream>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/testing/process_cost.h"
#include "main/tests/desktop_run.h"
#include "main/tests/gpu_presenter_lines.h"
#include "main/tests/program_rest.h"
#include "main/tests/program_runner.h"
#include "main/tests/screen_text.h"
#include "main/tests/x11_windows.h"

namespace murmel_main {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;


constexpr auto kMeasured = 10s;
// A program a user runs stays under 1 % of a core. The address sanitizer makes every pass of the
// loop two to three times as slow, so under it the bound is twice as wide; bench_program_idle
// gives the figure of a plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kCorePercentBound = 2.0;
#else
constexpr double kCorePercentBound = 1.0;
#endif
constexpr auto kSettleLimit = 30s;

struct IdleReading {
  double core_percent = 0.0;
  double x_writes_per_second = 0.0;
  std::string failure;
};

// Waits until the program is at rest (the frames of the start are over), then measures the next
// ten seconds.
IdleReading measure_idle(pid_t pid) {
  if (!testing::wait_until_at_rest(pid, kSettleLimit)) return {.failure = "the program never came to rest"};
  const std::optional<vesk_testing::ProcessCost> start = vesk_testing::process_cost(pid);
  std::this_thread::sleep_for(kMeasured);
  const std::optional<vesk_testing::ProcessCost> end = vesk_testing::process_cost(pid);
  if (!start || !end) return {.failure = "the program's /proc entries cannot be read"};
  const double seconds = std::chrono::duration<double>(kMeasured).count();
  return {.core_percent = vesk_testing::core_percent(end->cpu_ticks - start->cpu_ticks, seconds),
          .x_writes_per_second = static_cast<double>(end->main_thread_writes - start->main_thread_writes) / seconds,
          .failure = {}};
}

class IdleRun : public testing::DesktopRun, public ::testing::WithParamInterface<bool> {
 protected:
  // With a tray and settings from an earlier run the main window stays closed; without them the
  // first run shows the welcome.
  IdleRun()
      : DesktopRun({.tray = GetParam(),
                    .settings = GetParam() ? std::optional(murmel::Settings::for_locale("en-US")) : std::nullopt}) {}
};

TEST_P(IdleRun, AProgramAtRestUsesNextToNoCpuAndNoXRequests) {
  const bool window_closed = GetParam();
  IdleReading reading;
  bool shown = false;
  const testing::ProgramRun run = testing::run_program(environment(), [&](const std::vector<std::string>& lines) {
    if (!testing::has_started_up(lines)) return false;
    const std::optional<pid_t> pid = testing::program_pid();
    if (!pid) {
      reading.failure = "the program's process was not found";
      return true;
    }
    if (!window_closed) {
      if (!wait_for_main_window()) return true;
      // Drawn, not only mapped: the welcome's title reads back from the screen.
      const auto until = std::chrono::steady_clock::now() + 60s;
      while (!shown && std::chrono::steady_clock::now() < until) {
        auto text = testing::read_window_text(display_.get(), *window_, home_.home.path() / "idle.ppm");
        if (!text) break;
        shown = text->shows("Welcome to Murmel");
      }
    }
    reading = measure_idle(*pid);
    return true;
  });

  ASSERT_TRUE(reading.failure.empty()) << reading.failure << ::testing::PrintToString(run.lines);
  if (!window_closed) {
    EXPECT_TRUE(shown) << "the welcome was never drawn";
    testing::expect_gpu_presenter(run.lines, "main");
  }
  EXPECT_LT(reading.core_percent, kCorePercentBound);
  EXPECT_LT(reading.x_writes_per_second, 5.0);
  EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.lines);
  std::cout << fmt::format("at rest with the main window {}: {:.2f} % of a core, {:.1f} X writes a second\n",
                           window_closed ? "closed" : "shown", reading.core_percent, reading.x_writes_per_second);
}

INSTANTIATE_TEST_SUITE_P(Windows, IdleRun, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "MainWindowClosed" : "MainWindowShown";
                         });

}  // namespace
}  // namespace murmel_main
