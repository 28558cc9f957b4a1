#pragma once
// The program a test started, seen from outside it (/proc): which process it is, and whether it
// has come to rest, its main thread writing nothing to the X server and its CPU time standing
// still. A real signal to wait on, where a test needs the program's windows at rest.
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "framework/testing/process_cost.h"

namespace murmel_main::testing {

// The test's own child running the build's program.
inline std::optional<pid_t> program_pid() {
  namespace fs = std::filesystem;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    if (!std::getline(stat, text) || text.rfind(')') == std::string::npos) continue;
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    std::error_code error;
    if (parent == ::getpid() && fs::read_symlink(entry.path() / "exe", error) == fs::path(MURMEL_BINARY)) {
      return static_cast<pid_t>(std::stol(name));
    }
  }
  return std::nullopt;
}

// What a second at rest may cost: the idle ticks' own work.
inline constexpr std::uint64_t kRestingTicksPerSecond = 2;

// True once a whole second passed in which `pid`'s main thread wrote nothing and its CPU time grew
// by at most kRestingTicksPerSecond; false when that did not happen within `limit`.
inline bool wait_until_at_rest(pid_t pid, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  std::optional<vesk_testing::ProcessCost> before = vesk_testing::process_cost(pid);
  while (before && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::optional<vesk_testing::ProcessCost> now = vesk_testing::process_cost(pid);
    if (!now) return false;
    if (now->main_thread_writes == before->main_thread_writes &&
        now->cpu_ticks - before->cpu_ticks <= kRestingTicksPerSecond) {
      return true;
    }
    before = now;
  }
  return false;
}

}  // namespace murmel_main::testing
