#pragma once
// Hostile cases (values that could hang a painter or exhaust memory) run in a child process of
// their own, started afresh as a "threadsafe" death test, under an address-space limit and a
// wall-clock alarm: a case that would take the machine's memory fails in the child, and one that
// would never finish is ended by SIGALRM, instead of taking the test executable with them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include "framework/testing/bounded_child.h"

namespace vesk_testing {

// Sets the death-test style for its lifetime: a fresh process does not inherit the device
// threads or locks of the test executable.
class ThreadsafeDeathTests {
 public:
  ThreadsafeDeathTests() : saved_(GTEST_FLAG_GET(death_test_style)) { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  ~ThreadsafeDeathTests() { GTEST_FLAG_SET(death_test_style, saved_); }
  ThreadsafeDeathTests(const ThreadsafeDeathTests&) = delete;
  ThreadsafeDeathTests& operator=(const ThreadsafeDeathTests&) = delete;

 private:
  std::string saved_;
};

}  // namespace vesk_testing

// `check` (an expression giving true when the case ended as it should; it may print why not to
// standard error) evaluated in a fresh child under the limits; the expectation holds when the child
// exits with 0, and fails when it runs out of time or memory, crashes, reports false or an
// expectation inside `check` failed.
#define VESK_EXPECT_WITHIN_LIMITS(seconds, address_space_bytes, check)                              \
  do {                                                                                             \
    const ::vesk_testing::ThreadsafeDeathTests vesk_threadsafe_style;                              \
    EXPECT_EXIT(                                                                                   \
        {                                                                                          \
          ::vesk_testing::bound_this_process({(seconds), (address_space_bytes)});                   \
          ::vesk_testing::end_child(check);                                                        \
        },                                                                                         \
        ::testing::ExitedWithCode(0), "");                                                         \
  } while (false)

namespace vesk_testing {

// One row of a table of hostile cases: what it feeds in, and the check that it ended as it should.
struct LimitedCase {
  std::string_view name;
  std::function<bool()> check;
};

// Each case in a fresh child of its own under the same limits; a failure is traced by the case's
// name to the table's caller.
inline void expect_each_within_limits(unsigned seconds, std::uint64_t address_space_bytes,
                                      std::span<const LimitedCase> cases,
                                      std::source_location caller = std::source_location::current()) {
  for (const LimitedCase& limited : cases) {
    const ::testing::ScopedTrace trace(caller.file_name(), static_cast<int>(caller.line()), limited.name);
    VESK_EXPECT_WITHIN_LIMITS(seconds, address_space_bytes, limited.check());
  }
}

}  // namespace vesk_testing
