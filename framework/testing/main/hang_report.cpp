/*
 * Ends a test program that hangs inside one test, after printing its threads' stacks to standard
 * error. The installer reads a limit in seconds from the environment and, if it is valid, hooks a
 * forwarding listener into Google Test. A test's start sets a deadline and its end clears it,
 * under a mutex shared with a detached thread that sleeps until then. If the deadline passes
 * unchanged, that thread names the test, runs gdb on the process and exits with status 124.
 */
#include "framework/testing/main/hang_report.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

extern char** environ;

namespace vesk_testing {
namespace {

using Clock = std::chrono::steady_clock;

class Watchdog : public testing::EmptyTestEventListener {
 public:
  explicit Watchdog(std::chrono::seconds limit) : limit_(limit) {
    // Started in the body, once the members declared below, which the thread uses, are built.
    std::thread([this] { watch(); }).detach();
  }

  void OnTestStart(const testing::TestInfo& test) override {
    std::lock_guard lock(mutex_);
    name_ = std::string(test.test_suite_name()) + "." + test.name();
    deadline_ = Clock::now() + limit_;
    changed_.notify_all();
  }

  void OnTestEnd(const testing::TestInfo&) override {
    std::lock_guard lock(mutex_);
    deadline_.reset();
    changed_.notify_all();
  }

 private:
  // Detached and never ends: it must not hold the process at exit, and it owns nothing.
  void watch() {
    std::unique_lock lock(mutex_);
    while (true) {
      if (!deadline_) {
        changed_.wait(lock);
        continue;
      }
      const auto deadline = *deadline_;
      // The wait releases the mutex, so a timeout can coincide with a change of test. With a limit
      // of 90 s, a test begun at 0 s and followed by another at 90 s leaves 180 s here, not 90,
      // and the loop goes round again. Breaking out keeps the mutex locked, so a test ending now
      // blocks in OnTestEnd and name_ stays put.
      if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && deadline_ == deadline) break;
    }
    std::fprintf(stderr, "\n== %s has run for %lld s: the stacks of its threads follow\n", name_.c_str(),
                 static_cast<long long>(limit_.count()));
    std::fflush(stderr);
    print_stacks();
    std::fprintf(stderr, "== ended for hanging\n");
    // _exit skips exit handlers and static destructors, which could wait on the hung threads, and
    // also stdio's own flush.
    std::fflush(nullptr);
    _exit(124);
  }

  static void print_stacks() {
    const std::string pid = std::to_string(getpid());
    // Where the kernel lets only ancestors trace a process, this one allows its tracer.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    std::string args[] = {"gdb", "-batch", "-nx", "-p", pid, "-ex", "thread apply all bt"};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                    args[4].data(), args[5].data(), args[6].data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Puts gdb's stacks in the same stream as the report lines around them.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, "gdb", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      std::fprintf(stderr, "(no stacks: gdb cannot run)\n");
      return;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }

  const std::chrono::seconds limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string name_;
  std::optional<Clock::time_point> deadline_;
};

}  // namespace

void install_hang_report() {
  const char* text = std::getenv("VESK_HANG_REPORT_AFTER");
  if (text == nullptr) return;
  char* end = nullptr;
  const long seconds = std::strtol(text, &end, 10);
  // Trailing text disqualifies the value: "90" gives 90 s, while "90s" and "0" install nothing.
  if (end == text || *end != '\0' || seconds <= 0) return;
  // Google Test owns its listeners and deletes them at exit, while the watchdog's thread may still
  // wait on the object; it is kept alive instead, and only a forwarding listener is handed over.
  static Watchdog* const watchdog = new Watchdog(std::chrono::seconds(seconds));
  struct Forward : testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& test) override { watchdog->OnTestStart(test); }
    void OnTestEnd(const testing::TestInfo& test) override { watchdog->OnTestEnd(test); }
  };
  testing::UnitTest::GetInstance()->listeners().Append(new Forward);
}

}  // namespace vesk_testing
