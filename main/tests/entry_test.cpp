#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/entry.h"

namespace murmel_main {
namespace {

TEST(Entry, StartLineNamesVersionAndBuildTarget) {
  EXPECT_EQ(start_line(), "startup: murmel 0.1.1 (linux x86_64)");
}

TEST(Entry, ExitLinesAndStatuses) {
  std::vector<std::string> lines;
  const LogLine log = [&](std::string_view line) { lines.emplace_back(line); };
  EXPECT_EQ(finish_run({}, log), 0);
  EXPECT_EQ(finish_run(std::unexpected(std::string("launch failed: no scene")), log), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"exit: host loop ended", "exit: host loop failed: launch failed: no scene"}));
}

}  // namespace
}  // namespace murmel_main
