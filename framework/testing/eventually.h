#pragma once

#include <chrono>
#include <thread>

namespace vesk_testing {

// Waits for a state that another thread brings about and that has no signal of its own to wait
// on, looking at it every millisecond. The bound is generous on purpose: it only ends a test that
// would otherwise hang, and a loaded machine (every core busy, sanitizers on) may take seconds.
template <class Done>
bool eventually(Done&& done, std::chrono::steady_clock::duration bound = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace vesk_testing
