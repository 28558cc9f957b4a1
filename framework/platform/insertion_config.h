#pragma once
// How the desktop text inserter behaves: the order of its strategies and the bounds of its waits.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "framework/platform/insertion_error.h"

namespace vesk_platform {

struct InsertionConfig {
  std::vector<InsertionStrategy> insert_strategies{InsertionStrategy::Accessibility, InsertionStrategy::ClipboardPaste};
  std::vector<SelectionStrategy> select_strategies{SelectionStrategy::Accessibility, SelectionStrategy::ClipboardCopy};
  std::chrono::nanoseconds paste_settle = std::chrono::milliseconds(250);
  std::chrono::nanoseconds copy_timeout = std::chrono::milliseconds(300);
  std::chrono::nanoseconds modifier_timeout = std::chrono::milliseconds(500);
  std::chrono::nanoseconds verify_timeout = std::chrono::milliseconds(200);
  std::size_t max_keystroke_chars = std::numeric_limits<std::size_t>::max();
  // How long a paste waits for the target's own process to ask for the pasted text before the
  // user's clipboard is put back; used whenever the target's process is known.
  std::chrono::nanoseconds paste_request_timeout = std::chrono::seconds(2);
  bool operator==(const InsertionConfig&) const = default;
};

// The interval of every poll.
inline constexpr std::chrono::milliseconds kPollStep{10};

// The number of 10 ms polls a duration allows: whole milliseconds divided by 10, remainder
// dropped; `at_least_one` for the waits that must look at least once more.
std::int64_t poll_steps(std::chrono::nanoseconds duration, bool at_least_one);

}  // namespace vesk_platform
