// The GPU tests' entry point. One device per backend is kept to the end of the executable (see
// render_gpu.h), so the software driver's worker threads are still running when the tests are
// done; letting exit() run the driver's static destructors under them crashes now and then after
// every test has passed. The process therefore ends without them, once the leak check (in the
// address-sanitizer build) and the output are done.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
  std::fflush(nullptr);
  _exit(status);
}
