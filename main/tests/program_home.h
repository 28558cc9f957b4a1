#pragma once
// What the program's end-to-end tests share: a home of its own for each run, checks over the lines
// it wrote, and the comparison of its standard error with its log file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "main/tests/program_runner.h"
#include "main/tests/temp_folder.h"

namespace murmel_main::testing {

namespace fs = std::filesystem;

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
inline ::testing::AssertionResult in_order(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  auto at = lines.begin();
  for (const std::string& line : wanted) {
    at = std::find(at, lines.end(), line);
    if (at == lines.end()) return ::testing::AssertionFailure() << "missing or out of order: " << line;
    ++at;
  }
  return ::testing::AssertionSuccess();
}

inline std::function<bool(const std::vector<std::string>&)> seen_all(std::vector<std::string> wanted) {
  return [wanted = echoed(wanted)](const std::vector<std::string>& lines) {
    return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& w) { return count_of(lines, w) > 0; });
  };
}

// The log file holds the log's lines standard error carried, each after a time stamp. Lines of two
// threads written at the same moment may stand in either order in the two outputs. The framework's
// diagnostics ("vesk: ...", some over several lines) go to standard error only.
// The program's own lines and the framework's ("vesk: …", whole lines) are in the file; what other
// libraries write to standard error is not.
inline void expect_logged(const Home& home, std::vector<std::string> lines) {
  std::erase_if(lines, [](const std::string& line) { return !line.starts_with("murmel: ") && !line.starts_with("vesk: "); });
  std::istringstream log(read_file(home.log_file()));
  std::vector<std::string> logged;
  const std::regex stamped("[0-9]+\\.[0-9]{3} (.*)");
  for (std::string line; std::getline(log, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, stamped)) {
      ADD_FAILURE() << "unstamped log line: " << line;
      continue;
    }
    const std::string message = match[1].str();
    logged.push_back(message.starts_with("vesk: ") ? message : "murmel: " + message);
  }
  std::sort(logged.begin(), logged.end());
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(logged, lines);
}

}  // namespace murmel_main::testing
