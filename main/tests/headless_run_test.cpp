// The real program run without windows: the start-up lines of its threads, the shortcut listener
// on a private X server, and the end of the run when the system asks it to quit.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/testing/dbus_session.h"
#include "framework/testing/pulse_server.h"
#include "framework/testing/xvfb_server.h"
#include "main/tests/program_runner.h"
#include "main/tests/temp_folder.h"

namespace murmel_main {
namespace {

namespace fs = std::filesystem;
using testing::count_of;
using testing::echoed;
using testing::ProgramRun;
using testing::run_program;
using testing::TempFolder;

constexpr const char* kQuitBySystem = "quit: requested by the system";
constexpr const char* kServiceStopped = "quit: service stopped";
constexpr const char* kHostLoopEnded = "exit: host loop ended";

// A home of its own with its XDG folders, and nothing else from this process's environment.
struct Home {
  TempFolder home;
  fs::path data() const { return home.path() / "data"; }
  fs::path state() const { return home.path() / "state"; }
  fs::path data_folder() const { return data() / "ai.murmel.app"; }
  fs::path log_file() const { return state() / "Murmel" / "murmel.log"; }
  std::vector<std::string> environment() const {
    return {"HOME=" + home.path().string(), "XDG_DATA_HOME=" + data().string(),
            "XDG_STATE_HOME=" + state().string(), "XDG_CONFIG_HOME=" + (home.path() / "config").string(),
            "LANG=en_US.UTF-8", "PATH=/usr/bin:/bin"};
  }
};

// Where each of `wanted` stands in `lines`, in order; the first one missing or out of order fails.
::testing::AssertionResult in_order(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  auto at = lines.begin();
  for (const std::string& line : wanted) {
    at = std::find(at, lines.end(), line);
    if (at == lines.end()) return ::testing::AssertionFailure() << "missing or out of order: " << line;
    ++at;
  }
  return ::testing::AssertionSuccess();
}

std::function<bool(const std::vector<std::string>&)> seen_all(std::vector<std::string> wanted) {
  return [wanted = echoed(wanted)](const std::vector<std::string>& lines) {
    return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& w) { return count_of(lines, w) > 0; });
  };
}

// The log file holds the lines standard error carried, each after a time stamp. Lines of two
// threads written at the same moment may stand in either order in the two outputs.
void expect_logged(const Home& home, std::vector<std::string> lines) {
  std::istringstream log(testing::read_file(home.log_file()));
  std::vector<std::string> logged;
  const std::regex stamped("[0-9]+\\.[0-9]{3} (.*)");
  for (std::string line; std::getline(log, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, stamped)) {
      ADD_FAILURE() << "unstamped log line: " << line;
      continue;
    }
    logged.push_back("murmel: " + match[1].str());
  }
  std::sort(logged.begin(), logged.end());
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(logged, lines);
}

TEST(HeadlessRun, DefaultChordsAreRefusedOnX11AndTheRunEndsWhenTheSystemAsks) {
  auto xvfb = vesk_testing::XvfbServer::start();
  VESK_END_TEST_WITHOUT(xvfb);
  auto bus = vesk_testing::DbusSession::start({.secret_service = true});
  VESK_END_TEST_WITHOUT(bus);
  VESK_START_PULSE_SERVER(pulse);
  Home home;
  std::vector<std::string> environment = home.environment();
  environment.push_back("DISPLAY=" + (*xvfb)->display());
  environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + (*bus)->address());
  environment.push_back("PULSE_SERVER=" + pulse.address());

  const ProgramRun run = run_program(
      environment, seen_all({"startup: dictation service running", "shortcuts: 0 registered, 4 refused"}));
  EXPECT_EQ(run.status, 0);
  // The main thread's and the service thread's lines, then the shortcut thread's: the threads run
  // side by side, so only each one's own order is fixed.
  EXPECT_TRUE(in_order(run.lines, echoed({"startup: murmel 0.1.1 (linux x86_64)",
                                          "startup: data folder " + home.data_folder().string(),
                                          "startup: settings loaded (first run: true)",
                                          "startup: dictation service starting", "startup: dictation service running",
                                          kQuitBySystem, "exit: quit requested", kServiceStopped, kHostLoopEnded})));
  EXPECT_TRUE(in_order(run.lines, echoed({"startup: settings loaded (first run: true)", "shortcuts: listener started",
                                          "shortcuts: 0 registered, 4 refused"})));
  EXPECT_EQ(run.lines.back(), echoed({kHostLoopEnded})[0]);
  // The keyring answered: no line says secrets last only for this session.
  for (const auto& line : run.lines) EXPECT_FALSE(line.starts_with("murmel: secrets: no OS credential store")) << line;
  expect_logged(home, run.lines);
}

// The chords the README shows a Linux user reach X11.
TEST(HeadlessRun, TheReadmesChordsRegisterOnX11) {
  auto xvfb = vesk_testing::XvfbServer::start();
  VESK_END_TEST_WITHOUT(xvfb);
  Home home;
  fs::create_directories(home.data_folder());
  testing::write_file(home.data_folder() / "settings.json", R"({
  "version": 7,
  "shortcuts": {
    "dictate": [{"keys": ["right_control"], "trigger": "hold"}],
    "translate": [{"keys": ["right_control", "right_shift"], "trigger": "hold"}],
    "ask": [],
    "command": []
  }
})");
  std::vector<std::string> environment = home.environment();
  environment.push_back("DISPLAY=" + (*xvfb)->display());
  // A bus that is not there, so that nothing launches one for the display.
  environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home.home.path() / "no-bus").string());
  const ProgramRun run = run_program(environment, seen_all({"startup: dictation service running",
                                                            "shortcuts: 2 registered, 0 refused"}));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(in_order(run.lines, echoed({"startup: settings loaded (first run: false)", "shortcuts: listener started",
                                          "shortcuts: 2 registered, 0 refused", kHostLoopEnded})));
}

TEST(HeadlessRun, WithoutADisplayOrSessionBusTheRunGoesOnAndEndsOnSigint) {
  Home home;
  const std::string unavailable =
      "shortcuts: listener unavailable: system-wide shortcuts are unavailable in this session (NoDisplay)";
  const ProgramRun run =
      run_program(home.environment(), seen_all({"startup: dictation service running", unavailable}), SIGINT);
  EXPECT_EQ(run.status, 0);
  // Retried every second, said once.
  EXPECT_EQ(count_of(run.lines, echoed({unavailable})[0]), 1u);
  EXPECT_EQ(count_of(run.lines, "murmel: secrets: no OS credential store (NoSecretService); keys last for this session"),
            1u);
  EXPECT_TRUE(in_order(run.lines, echoed({"startup: dictation service running", kQuitBySystem, "exit: quit requested",
                                          kServiceStopped, kHostLoopEnded})));
}

TEST(HeadlessRun, AServiceThatCannotOpenLeavesTheRunGoingAndTheQuitFindsItStopped) {
  Home home;
  fs::create_directories(home.data_folder());
  const fs::path journal = home.data_folder() / "journal";
  testing::write_file(journal, "a file where the journal folder belongs");

  const ProgramRun run = run_program(home.environment());
  EXPECT_EQ(run.status, 0);
  const std::string failed = "murmel: startup: dictation service failed: cannot create " + journal.string() + ": ";
  ASSERT_EQ(std::count_if(run.lines.begin(), run.lines.end(), [&](const auto& l) { return l.starts_with(failed); }), 1)
      << ::testing::PrintToString(run.lines);
  EXPECT_TRUE(in_order(run.lines, echoed({"startup: dictation service starting", kQuitBySystem, kServiceStopped,
                                          kHostLoopEnded})));
  EXPECT_EQ(count_of(run.lines, "murmel: exit: quit requested"), 0u);
  EXPECT_EQ(testing::read_file(journal), "a file where the journal folder belongs");
}

}  // namespace
}  // namespace murmel_main
