#include "framework/platform/detached_process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/testing/scratch_dir.h"

namespace vesk_platform {
namespace {

// The hex mask of one "Sig...:" line of /proc/<pid>/status as a child wrote it.
unsigned long long status_mask(const std::string& status, const std::string& name) {
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(name + ":")) return std::strtoull(line.c_str() + name.size() + 1, nullptr, 16);
  }
  ADD_FAILURE() << name << " missing from:\n" << status;
  return ~0ull;
}

// A service thread blocks the quit signals and the program ignores SIGPIPE: a program it starts
// (the link opener) must still be stoppable and see a broken pipe.
TEST(DetachedProcess, AStartedProgramBlocksNoSignalAndTakesSigpipeAsUsual) {
  vesk_testing::ScratchDir folder("vesk-detached");
  const std::string out = (folder.path() / "status").string();
  sigset_t quit;
  sigemptyset(&quit);
  sigaddset(&quit, SIGTERM);
  sigaddset(&quit, SIGINT);
  sigset_t before;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &quit, &before), 0);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction earlier {};
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &earlier), 0);

  std::mutex mutex;
  std::condition_variable changed;
  bool reaped = false;
  // cp reads its own status: no shell in between, which might set its signals up afresh.
  const std::vector<std::string> arguments = {"/proc/self/status", out};
  auto started = start_detached("cp", arguments, [&](pid_t) {
    std::lock_guard lock(mutex);
    reaped = true;
    changed.notify_all();
  });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGPIPE, &earlier, nullptr);
  ASSERT_TRUE(started.has_value()) << started.error();
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return reaped; }));
  }
  std::ifstream in(out);
  std::stringstream status;
  status << in.rdbuf();
  EXPECT_EQ(status_mask(status.str(), "SigBlk"), 0ull) << status.str();
  EXPECT_EQ(status_mask(status.str(), "SigIgn") & (1ull << (SIGPIPE - 1)), 0ull) << status.str();
}

}  // namespace
}  // namespace vesk_platform
