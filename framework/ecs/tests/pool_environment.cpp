// The pool's workers live for the whole process: death tests re-run the executable instead of
// forking it with workers running, and the workers are ended before exit, so that no report of
// the sanitizers is about threads still at work.
#include <gtest/gtest.h>

#include <oneapi/tbb/global_control.h>

namespace {

class PoolEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    handle_ = tbb::task_scheduler_handle(tbb::attach{});
  }
  void TearDown() override { tbb::finalize(handle_); }

 private:
  tbb::task_scheduler_handle handle_;
};

[[maybe_unused]] ::testing::Environment* const pool_environment =
    ::testing::AddGlobalTestEnvironment(new PoolEnvironment);

}  // namespace
