/*
 * Checks the values and log lines around a run without launching the program: the start line, exit
 * status, display probe and launch time. Only the probe's success case needs a live X server.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/testing/xvfb_server.h"
#include "main/display_probe.h"
#include "main/entry.h"
#include "main/run_app.h"

namespace murmel_main {
namespace {

TEST(Entry, StartLineNamesVersionAndBuildTarget) {
  EXPECT_EQ(start_line(), "startup: murmel 0.1.1 (linux x86_64)");
}

// Both calls append to one list, so the last comparison also proves that each logs exactly one
// line, in call order.
TEST(Entry, ExitLinesAndStatuses) {
  std::vector<std::string> lines;
  const LogLine log = [&](std::string_view line) { lines.emplace_back(line); };
  EXPECT_EQ(finish_run({}, log), 0);
  EXPECT_EQ(finish_run(std::unexpected(std::string("launch failed: no scene")), log), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"exit: host loop ended", "exit: host loop failed: launch failed: no scene"}));
}

// The display decides between the windowed run and the one without windows; the reason of the
// latter is what its start-up line says.
TEST(DisplayProbe, OpensTheNamedDisplayOrSaysWhyNot) {
  const struct {
    std::optional<std::string> display;
    std::string reason;
  } refused[] = {
      {std::nullopt, "DISPLAY is not set"},
      {"", "DISPLAY is not set"},
      {"/nonexistent/murmel:0", "cannot open display /nonexistent/murmel:0"},
  };
  for (const auto& c : refused) {
    const auto probed = probe_display(c.display);
    // Stops the test here, because reading error() from a result that holds a value is undefined.
    ASSERT_FALSE(probed.has_value()) << c.reason;
    EXPECT_EQ(probed.error(), c.reason);
  }
  EXPECT_EQ(no_display_line("DISPLAY is not set"), "startup: no display (DISPLAY is not set); running without windows");

  // The refusals come first, so they are checked even where no X server starts.
  auto xvfb = vesk_testing::XvfbServer::start();
  VESK_END_TEST_WITHOUT(xvfb);
  EXPECT_TRUE(probe_display((*xvfb)->display()).has_value());
}

TEST(LaunchTime, NanosecondsSinceTheEpochAndZeroBeforeIt) {
  using std::chrono::system_clock;
  EXPECT_EQ(launch_time_ns(system_clock::time_point{}), 0u);
  // Five seconds before the epoch clamps to 0; a negative count turned unsigned would become a
  // huge time.
  EXPECT_EQ(launch_time_ns(system_clock::time_point{} - std::chrono::seconds(5)), 0u);
  EXPECT_EQ(launch_time_ns(system_clock::time_point{} + std::chrono::milliseconds(1500)), 1'500'000'000u);
  // About 1.77e18, far beyond 32 bits but below the signed 64-bit limit of about 9.22e18.
  EXPECT_EQ(launch_time_ns(system_clock::time_point{} + std::chrono::seconds(1'767'000'000)),
            1'767'000'000'000'000'000u);
}

}  // namespace
}  // namespace murmel_main
