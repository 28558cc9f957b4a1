#pragma once
// Condition-variable waits with a time limit of any size. wait_for converts the limit to the
// clock's nanoseconds, which overflows (undefined behaviour; in practice an instant timeout) for
// limits such as milliseconds::max(); here the deadline is built with the saturating helper, and
// a deadline at the far future is an ordinary wait.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "framework/base/saturating.h"

namespace vesk {

// Waits until `ready()` holds or `limit` has passed; the final value of `ready()`.
template <class Rep, class Period, class Ready>
bool wait_for_saturating(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                         std::chrono::duration<Rep, Period> limit, Ready ready) {
  const auto deadline = add_saturating(std::chrono::steady_clock::now(), limit);
  if (deadline == std::chrono::steady_clock::time_point::max()) {
    cv.wait(lock, ready);
    return true;
  }
  return cv.wait_until(lock, deadline, ready);
}

}  // namespace vesk
