// The real program when its X server goes away under it: a crash of the server or a dropped
// forwarding (the server alone ends), and a logout (SIGTERM, then the server ends at once). Either
// way the program quits as it quits from the tray: once, with its service stopped and its history
// closed, and without a line of output per failed call.
// Google Test first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "main/tests/desktop_run.h"
#include "main/tests/program_runner.h"

namespace murmel_main {
namespace {

using namespace std::chrono_literals;
using testing::count_of;
using testing::ProgramRun;
using testing::RunEnding;
using testing::run_program_until;
using testing::seen_all;

// Far beyond the few seconds the quit takes: only a program that never ends meets it.
constexpr auto kEndLimit = 60s;

// No tray: the main window opens at the start, and the loop runs with it shown.
class DisplayLossRun : public testing::DesktopRun {
 protected:
  DisplayLossRun() : DesktopRun({}) {}

  // The condition a run's end waits for: the main window mapped. The test's own connection is
  // closed then, so that only the program meets the loss; `lines_at_loss` counts what came before.
  testing::ReadyWhen main_window_shown() {
    return [this, started = seen_all({"startup: opening windows"})](const std::vector<std::string>& lines) {
      if (!started(lines)) return false;
      if (!wait_for_main_window()) return true;
      display_.reset();
      lines_at_loss_ = lines.size();
      return true;
    };
  }

  void expect_a_clean_end(const ProgramRun& run) {
    ASSERT_FALSE(run.killed_at_limit) << "still running " << kEndLimit.count() << " s after the loss";
    EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.lines);
    EXPECT_LT(run.bytes, 1u << 20);
    EXPECT_EQ(count_of(run.lines, "murmel: quit: service stopped"), 1u) << ::testing::PrintToString(run.lines);
    // Lines from the libraries (Xlib's, the framework's) say a failure once, or once for each of
    // two connections (the clipboard has two), never again and again.
    std::map<std::string, int> repeats;
    for (std::size_t i = lines_at_loss_; i < run.lines.size(); ++i) {
      if (!run.lines[i].empty() && !run.lines[i].starts_with("murmel: ")) ++repeats[run.lines[i]];
    }
    for (const auto& [line, count] : repeats) EXPECT_LE(count, 2) << line;
    // The history was closed: SQLite folds its write-ahead log back at the last close.
    EXPECT_FALSE(std::filesystem::exists(home_.data_folder() / "journal" / "journal.sqlite3-wal"));
    EXPECT_TRUE(saved().has_value()) << "the settings file is whole";
  }

  std::size_t lines_at_loss_ = 0;
};

TEST_F(DisplayLossRun, TheServerGoingAwayEndsTheRunOnce) {
  if (ended()) return;
  const std::string display = xvfb_->display();
  const ProgramRun run = run_program_until(
      environment(),
      [this, shown = main_window_shown()](const std::vector<std::string>& lines) {
        if (!shown(lines)) return false;
        xvfb_->kill_now();
        return true;
      },
      RunEnding{.signal = 0, .limit = kEndLimit});
  expect_a_clean_end(run);
  EXPECT_EQ(count_of(run.lines, "vesk: the display " + display + " is gone; quitting"), 1u)
      << ::testing::PrintToString(run.lines);
}

TEST_F(DisplayLossRun, ALogoutsSigtermWithTheServerEndingRightBehindItEndsTheRun) {
  if (ended()) return;
  const ProgramRun run = run_program_until(environment(), main_window_shown(),
                                           RunEnding{.signal = SIGTERM, .after = [this] { xvfb_->kill_now(); },
                                                     .limit = kEndLimit});
  expect_a_clean_end(run);
}

}  // namespace
}  // namespace murmel_main
