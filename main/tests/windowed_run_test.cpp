// The real program with a display: its start-up up to the host loop, its menu-bar item in the
// test's tray, the tray's Quit item, and, without a tray, the main window in its place.
// Google Test first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/testing/xvfb_server.h"
#include "main/tests/desktop_run.h"
#include "main/tests/program_home.h"
#include "main/tests/program_runner.h"
#include "main/tests/tray_watcher.h"
#include "main/tests/x11_windows.h"

namespace murmel_main {
namespace {

using testing::count_of;
using testing::DisplayPtr;
using testing::echoed;
using testing::in_order;
using testing::ProgramRun;
using testing::run_program;
using testing::seen_all;

// No signal: the test ends the run itself.
constexpr int kNoSignal = 0;

// Whether the main window has said which presenter draws it, the GPU's or the CPU's.
bool main_window_presented(const std::vector<std::string>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("vesk: window `main`: ") && line.find(" presenter") != std::string::npos;
  });
}

// A private X server and session bus for one run, the program's environment on them.
class WindowedRun : public testing::DesktopRun {
 protected:
  WindowedRun() : DesktopRun({.screen = vesk_testing::kXvfbScreen, .window_watch = false}) {}
};

TEST_F(WindowedRun, StartsInOrderShowsItsTrayAndEndsFromTheTraysQuitItem) {
  auto tray = testing::start_tray_host(bus_->address());
  VESK_END_TEST_WITHOUT(tray);
  std::vector<std::string> rows;
  const auto started = seen_all({"startup: opening windows", "startup: dictation service running"});
  bool clicked = false;
  const ProgramRun run = run_program(
      environment(),
      [&](const std::vector<std::string>& lines) {
        // The quit waits for the main window's presenter as well: a quit while the window is still
        // being created waits for that creation, which on a loaded machine outlasts the watchdog's
        // three seconds and ends the run with a forced exit.
        if (clicked || !started(lines) || !main_window_presented(lines)) return false;
        clicked = true;
        auto shown = testing::click_tray_row(bus_->address(), **tray, "Quit Murmel");
        if (shown) {
          rows = std::move(*shown);
        } else {
          ADD_FAILURE() << shown.error();
        }
        return true;
      },
      kNoSignal);

  EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.lines);
  EXPECT_TRUE(in_order(run.lines, echoed({"startup: murmel 0.1.1 (linux x86_64)",
                                          "startup: data folder " + home_.data_folder().string(),
                                          "startup: settings loaded (first run: true)",
                                          "startup: menu-bar item requested",
                                          "startup: running; press Ctrl+C or send SIGTERM to quit",
                                          "startup: opening windows"})))
      << ::testing::PrintToString(run.lines);
  // The service thread runs beside the main thread; its lines follow its start either way.
  EXPECT_TRUE(in_order(run.lines, echoed({"startup: menu-bar item requested", "startup: dictation service starting",
                                          "startup: dictation service running", "quit: requested",
                                          "exit: quit requested", "exit: host loop ended"})))
      << ::testing::PrintToString(run.lines);
  EXPECT_EQ(run.lines.back(), "murmel: exit: host loop ended");
  // The program runs from the build folder, which has no vesk-update.json: updates are off.
  EXPECT_EQ(count_of(run.lines, "murmel: updates: off (no vesk-update.json in this app; pack it with [update] in vesk.toml)"),
            1u);
  ASSERT_EQ(rows.size(), 13u) << ::testing::PrintToString(rows);
  // The status line first: the product name and what is missing.
  EXPECT_TRUE(rows.front().starts_with("1 Murmel — ")) << rows.front();
  EXPECT_EQ(std::count_if(run.lines.begin(), run.lines.end(),
                          [](const std::string& line) { return line.starts_with("murmel: tray: unavailable"); }),
            0);
  testing::expect_logged(home_, run.lines);
}

TEST_F(WindowedRun, WithoutATrayTheNoticeIsLoggedAndTheMainWindowOpens) {
  // Every top-level window's map, from before the program starts.
  const DisplayPtr watcher = testing::watch_windows(xvfb_->display());
  ASSERT_NE(watcher, nullptr);
  const std::string unavailable =
      "murmel: tray: unavailable: the session bus has no org.kde.StatusNotifierWatcher, so no tray shows the "
      "menu-bar item";
  bool shown = false;
  const ProgramRun run = run_program(environment(), [&](const std::vector<std::string>& lines) {
    if (count_of(lines, unavailable) == 0) return false;
    shown = testing::wait_for_mapped_window(watcher.get(), "Murmel").has_value();
    return true;
  });
  EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.lines);
  EXPECT_TRUE(shown) << "the main window was not shown";
  EXPECT_TRUE(in_order(run.lines, echoed({"startup: opening windows", unavailable.substr(8),
                                          "quit: requested by the system", "exit: host loop ended"})))
      << ::testing::PrintToString(run.lines);
}

}  // namespace
}  // namespace murmel_main
