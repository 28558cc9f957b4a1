/*
 * Starts a separate executable that hangs on purpose, with the watchdog set to one second, and
 * checks its exit code and what it printed to stderr. A child process is needed because the report
 * ends the process it runs in.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

struct Ended {
  int status = -1;
  std::string err;
};

// Returns once the child has closed stderr and exited; there is no time limit here, so a child
// that never ends blocks this test too.
Ended run_hanging_child(const std::string& after) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  env_strings.push_back("VESK_HANG_REPORT_AFTER=" + after);
  std::vector<char*> env;
  for (auto& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);
  std::string path = VESK_HANG_CHILD;
  char* argv[] = {path.data(), nullptr};
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  Ended ended;
  // The status stays -1, whose low seven bits are all set; WIFEXITED reads that as not exited, so
  // the test's first assertion fails.
  if (spawned != 0) {
    close(fds[0]);
    return ended;
  }
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0) ended.err.append(buffer, static_cast<std::size_t>(got));
  close(fds[0]);
  waitpid(pid, &ended.status, 0);
  return ended;
}

TEST(HangReport, AHangingTestPrintsItsThreadsStacksAndEnds) {
  const auto ended = run_hanging_child("1");
  ASSERT_TRUE(WIFEXITED(ended.status)) << ended.err;
  // Differs from the 0 or 1 that RUN_ALL_TESTS returns, so an ordinary finish cannot pass for the
  // watchdog's.
  EXPECT_EQ(WEXITSTATUS(ended.status), 124);
  EXPECT_NE(ended.err.find("== Hanging.WaitsForEver has run for 1 s"), std::string::npos) << ended.err;
  // gdb names the frame the test waits in, or says why it could not attach: either way the
  // report is there, and where tracing is allowed it holds the frame.
  EXPECT_TRUE(ended.err.find("wait_for_ever") != std::string::npos || ended.err.find("ptrace") != std::string::npos)
      << ended.err;
  EXPECT_NE(ended.err.find("== ended for hanging"), std::string::npos);
}

}  // namespace
