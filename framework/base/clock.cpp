/*
 * Shares one real clock, created thread-safely on the first call.
 */
#include "framework/base/clock.h"

namespace vesk {

std::shared_ptr<const Clock> system_clock() {
  static const auto clock = std::make_shared<const SystemClock>();
  return clock;
}

}  // namespace vesk
