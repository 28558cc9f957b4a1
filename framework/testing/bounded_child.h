#pragma once
// Hostile cases (values that could make the code under test hang or exhaust memory) run in a child
// process with a wall-clock alarm and an address-space cap, so the test asserts a bounded result
// instead of taking the test run down with it. Use inside a death-test statement:
//
//   EXPECT_EXIT({ vesk_testing::bound_this_process({}); ...; vesk_testing::end_child(ok); },
//               ::testing::ExitedWithCode(0), "");
//
// The "threadsafe" style re-runs the test binary for the child, so a child never inherits the
// parent's GPU driver threads; the statement is the only place the limits apply.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace vesk_testing {

struct ChildLimits {
  unsigned seconds = 120;
  std::uint64_t address_space_bytes = std::uint64_t{16} << 30;
};

// The sanitizers reserve terabytes of address space for their shadow memory, so under them only the
// time limit applies.
inline void bound_this_process(ChildLimits limits) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  const rlimit cap{limits.address_space_bytes, limits.address_space_bytes};
  setrlimit(RLIMIT_AS, &cap);
#endif
  alarm(limits.seconds);
}

// Ends the child without running static destructors (a GPU driver's worker threads may still be
// running), reporting through its exit code whether every expectation held.
[[noreturn]] inline void end_child(bool ok) {
  std::fflush(nullptr);
  _exit(ok && !::testing::Test::HasFailure() ? 0 : 1);
}

// Death tests in this binary re-run it rather than fork a process that may hold driver threads.
inline void use_threadsafe_children() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

}  // namespace vesk_testing
