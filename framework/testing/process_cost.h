#pragma once
// What another process has cost, read from /proc as the kernel counts it (not from a timing of
// the process's own code): its CPU time in clock ticks, and the write system calls of its main
// thread, the one that speaks to the X server in a windowed program.
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vesk_testing {

struct ProcessCost {
  std::uint64_t cpu_ticks = 0;
  std::uint64_t main_thread_writes = 0;
};

inline std::optional<ProcessCost> process_cost(pid_t pid) {
  const std::string folder = "/proc/" + std::to_string(pid);
  std::ifstream stat(folder + "/stat");
  std::string text;
  if (!std::getline(stat, text) || text.rfind(')') == std::string::npos) return std::nullopt;
  // The fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::vector<std::string> values;
  for (std::string value; fields >> value;) values.push_back(value);
  if (values.size() < 13) return std::nullopt;
  ProcessCost cost;
  cost.cpu_ticks = std::stoull(values[11]) + std::stoull(values[12]);
  std::ifstream io(folder + "/task/" + std::to_string(pid) + "/io");
  for (std::string key; io >> key;) {
    std::uint64_t value = 0;
    io >> value;
    if (key == "syscw:") cost.main_thread_writes = value;
  }
  return cost;
}

// `ticks` of CPU time over `seconds` of wall time, as a percentage of one core.
inline double core_percent(std::uint64_t ticks, double seconds) {
  return 100.0 * static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds;
}

}  // namespace vesk_testing
