#pragma once
// Tests that need a real component (a display server, a sound server, a session bus, node) skip
// without it on a developer's machine, but fail in CI, where the setup script must provide it.

namespace vesk_testing {

// True when CI=true.
bool real_components_required();

}  // namespace vesk_testing

// In a GoogleTest body or SetUp: ends the test when `started` (an expected holding a component or
// why it could not start) holds no component: failed where real components are required, else
// skipped.
#define VESK_END_TEST_WITHOUT(started)                                            \
  if (!(started)) {                                                               \
    if (::vesk_testing::real_components_required()) FAIL() << (started).error();  \
    GTEST_SKIP() << (started).error();                                            \
  }
