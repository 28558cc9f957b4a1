// A second start of the real program on the data folder of one that is running: it brings the
// running program's main window forward (or, without a display, only says so) and ends, having
// read nothing in the folder, so that the folder keeps one program.
// Google Test first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "main/tests/desktop_run.h"
#include "main/tests/program_home.h"
#include "main/tests/program_runner.h"
#include "main/tests/x11_windows.h"

namespace murmel_main {
namespace {

using testing::count_of;
using testing::ProgramRun;
using testing::run_program;

constexpr const char* kServiceRunning = "murmel: startup: dictation service running";
// The second start ends long before this, even on a loaded machine: its bus calls are bounded.
constexpr std::chrono::seconds kSecondStartLimit{30};

// The lines of both runs' shared log file that end in `text`.
std::size_t logged_count(const testing::Home& home, const std::string& text) {
  std::istringstream log(testing::read_file(home.log_file()));
  std::size_t count = 0;
  for (std::string line; std::getline(log, line);) {
    if (line.ends_with(" " + text)) ++count;
  }
  return count;
}

// Whether `display` saw the main window mapped so far, without waiting.
bool main_window_mapped_yet(Display* display) {
  XSync(display, False);
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && testing::window_name(display, event.xmap.window) == "Murmel") return true;
  }
  return false;
}

// A tray, so that the running program keeps its main window closed until something asks for it,
// and a saved settings file, so that no welcome opens it either.
class SecondStartRun : public testing::DesktopRun {
 protected:
  SecondStartRun() : DesktopRun({.tray = true, .settings = murmel::Settings::for_locale("en-US")}) {}
};

TEST_F(SecondStartRun, ShowsTheRunningProgramsMainWindowAndEnds) {
  ProgramRun second;
  bool asked = false;
  bool closed_before = false;
  bool shown = false;
  std::chrono::steady_clock::duration took{};
  const ProgramRun first = run_program(environment(), [&](const std::vector<std::string>& lines) {
    if (asked || count_of(lines, kServiceRunning) == 0) return false;
    asked = true;
    if (tray_->wait_for_registrations(1).empty()) {
      ADD_FAILURE() << "no menu-bar item registered";
      return true;
    }
    closed_before = !main_window_mapped_yet(display_.get());
    const auto started = std::chrono::steady_clock::now();
    // A second start that ran as a program of its own is ended once it is up, so the test ends.
    second = run_program(environment());
    took = std::chrono::steady_clock::now() - started;
    shown = wait_for_main_window();
    return true;
  });
  EXPECT_EQ(first.status, 0) << ::testing::PrintToString(first.lines);
  ASSERT_TRUE(closed_before) << "the main window was open before the second start";
  EXPECT_EQ(second.status, 0) << ::testing::PrintToString(second.lines);
  EXPECT_LT(took, kSecondStartLimit);
  EXPECT_EQ(count_of(second.lines, "murmel: another Murmel is running; showing its window"), 1u)
      << ::testing::PrintToString(second.lines);
  EXPECT_EQ(count_of(second.lines, "murmel: startup: settings loaded (first run: false)"), 0u);
  EXPECT_TRUE(shown) << ::testing::PrintToString(first.lines);
  // One dictation service wrote to the folder's log.
  EXPECT_EQ(logged_count(home_, "startup: dictation service running"), 1u);
}

// Without a display there is no window to bring forward: the second start only says why it ends.
TEST(SecondStartHeadless, SaysAnotherRunIsRunningAndEnds) {
  const testing::Home home;
  std::vector<std::string> environment = home.environment();
  // No sound server: the run does not dictate.
  environment.push_back("PULSE_SERVER=unix:" + (home.home.path() / "no-pulse").string());
  ProgramRun second;
  bool asked = false;
  const ProgramRun first = run_program(environment, [&](const std::vector<std::string>& lines) {
    if (asked || count_of(lines, kServiceRunning) == 0) return false;
    asked = true;
    second = run_program(environment);
    return true;
  });
  EXPECT_EQ(first.status, 0) << ::testing::PrintToString(first.lines);
  EXPECT_EQ(second.status, 0) << ::testing::PrintToString(second.lines);
  EXPECT_EQ(count_of(second.lines, "murmel: another Murmel is running"), 1u) << ::testing::PrintToString(second.lines);
  EXPECT_EQ(count_of(second.lines, kServiceRunning), 0u);
  EXPECT_EQ(logged_count(home, "startup: dictation service running"), 1u);
}

}  // namespace
}  // namespace murmel_main
