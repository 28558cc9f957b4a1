/*
 * Holds the real-time pause and the per-process count of clipboard data requests.
 */
#include "framework/platform/insertion_ports.h"

#include <array>
#include <thread>

namespace vesk_platform {

void ThreadSleeper::sleep_for(std::chrono::nanoseconds duration) { std::this_thread::sleep_for(duration); }

void PasteRequestLog::record(std::optional<std::int64_t> pid, std::string_view target) {
  static constexpr std::array<std::string_view, 4> bookkeeping = {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS"};
  // A request without a known process cannot be credited to one.
  if (!pid) return;
  for (auto b : bookkeeping) {
    if (target == b) return;
  }
  std::lock_guard lock(mutex_);
  // One entry is kept per process: two UTF8_STRING requests from 42 leave {42, 2}, and TARGETS
  // adds nothing.
  for (auto& [p, n] : counts_) {
    if (p == *pid) {
      ++n;
      return;
    }
  }
  counts_.emplace_back(*pid, 1);
}

std::uint64_t PasteRequestLog::requests_from(std::int64_t pid) const {
  std::lock_guard lock(mutex_);
  for (const auto& [p, n] : counts_) {
    if (p == pid) return n;
  }
  return 0;
}

}  // namespace vesk_platform
