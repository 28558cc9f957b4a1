// A test executable whose only test waits for ever, for the hang report's test.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

void wait_for_ever() {
  std::mutex mutex;
  std::condition_variable never;
  std::unique_lock lock(mutex);
  never.wait(lock, [] { return false; });
}

TEST(Hanging, WaitsForEver) { wait_for_ever(); }

}  // namespace
