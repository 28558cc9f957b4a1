#include "framework/app/app_loop/terminate_hook.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>

#include "framework/app/app_loop/event_sink.h"

namespace vesk_app {
namespace {

const std::string ANSWERED_ELSEWHERE =
    "vesk: the app delegate already answers applicationShouldTerminate:; system quits end the app without "
    "a quit request\n";

// Runs `body` in a forked child and returns its wait status. The child's standard error goes to a
// temporary file that `body` may read back through `stderr_text`.
int in_child(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

std::FILE* capture_stderr() {
  std::FILE* file = std::tmpfile();
  ::dup2(::fileno(file), STDERR_FILENO);
  return file;
}

std::string captured(std::FILE* file) {
  std::fflush(stderr);
  std::string text;
  std::rewind(file);
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text.push_back(static_cast<char>(c));
  return text;
}

std::atomic<int> own_handler_calls{0};
void own_handler(int) { own_handler_calls.fetch_add(1); }

TEST(TerminateHookTest, ARegisteredSinkTurnsSigtermIntoOneQuitRequest) {
  const int status = in_child([] {
    const auto sink = new_app_event_sink();
    register_process_sink(sink);
    install_terminate_hook();
    ::raise(SIGTERM);  // delivered before raise returns
    if (!answer_quit_requests()) return 2;
    if (answer_quit_requests()) return 3;
    const auto drained = event_sink_drain(sink);
    if (drained.size() != 1 || !std::holds_alternative<RequestQuit>(drained[0])) return 4;
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(TerminateHookTest, WithoutASinkSigtermEndsTheProcess) {
  const int status = in_child([] {
    register_process_sink(new_app_event_sink());
    install_terminate_hook();
    unregister_process_sink();
    ::raise(SIGTERM);
    return 0;
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(TerminateHookTest, AnEarlierHandlerStaysAndTheNoticeIsPrintedOnce) {
  const int status = in_child([] {
    std::FILE* err = capture_stderr();
    struct sigaction own{};
    own.sa_handler = own_handler;
    ::sigemptyset(&own.sa_mask);
    ::sigaction(SIGTERM, &own, nullptr);
    ::sigaction(SIGINT, &own, nullptr);
    register_process_sink(new_app_event_sink());
    install_terminate_hook();
    install_terminate_hook();
    ::raise(SIGTERM);
    if (own_handler_calls.load() != 1) return 2;
    if (answer_quit_requests()) return 3;
    return captured(err) == ANSWERED_ELSEWHERE ? 0 : 4;
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(TerminateHookTest, ABlockedSignalGetsNoHandler) {
  const int status = in_child([] {
    std::FILE* err = capture_stderr();
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    install_terminate_hook();
    struct sigaction current{};
    ::sigaction(SIGTERM, nullptr, &current);
    if (current.sa_handler != SIG_DFL) return 2;
    return captured(err) == ANSWERED_ELSEWHERE ? 0 : 4;
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace vesk_app
