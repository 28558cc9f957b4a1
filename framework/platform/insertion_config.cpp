/*
 * Converts wait durations into poll counts.
 */
#include "framework/platform/insertion_config.h"

#include <algorithm>

namespace vesk_platform {

std::int64_t poll_steps(std::chrono::nanoseconds duration, bool at_least_one) {
  // Negative durations count as zero: 25 ms gives 2, while 9 ms gives 0, or 1 with at_least_one.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::max(duration, std::chrono::nanoseconds{0}));
  const std::int64_t steps = ms.count() / kPollStep.count();
  return at_least_one ? std::max<std::int64_t>(steps, 1) : steps;
}

}  // namespace vesk_platform
