#include "framework/app/app_loop/terminate_hook.h"

#include <gtest/gtest.h>
#include <signal.h>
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

// Each test's body runs in a child process of its own: this test binary started again for the one
// test ("threadsafe" death tests re-execute), not a fork. The hook installs once per process, so a
// forked child of a binary whose earlier test had installed it would never see a first install.
void run_bodies_in_own_processes() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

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
  run_bodies_in_own_processes();
  const auto body = [] {
    const auto sink = new_app_event_sink();
    register_process_sink(sink);
    install_terminate_hook();
    ::raise(SIGTERM);  // delivered before raise returns
    if (!answer_quit_requests()) return 2;
    if (answer_quit_requests()) return 3;
    const auto drained = event_sink_drain(sink);
    if (drained.size() != 1 || !std::holds_alternative<RequestQuit>(drained[0])) return 4;
    return 0;
  };
  EXPECT_EXIT(::_exit(body()), testing::ExitedWithCode(0), "");
}

TEST(TerminateHookTest, WithoutASinkSigtermEndsTheProcess) {
  run_bodies_in_own_processes();
  const auto body = [] {
    register_process_sink(new_app_event_sink());
    install_terminate_hook();
    unregister_process_sink();
    ::raise(SIGTERM);
    return 0;
  };
  EXPECT_EXIT(::_exit(body()), testing::KilledBySignal(SIGTERM), "");
}

TEST(TerminateHookTest, AnEarlierHandlerStaysAndTheNoticeIsPrintedOnce) {
  run_bodies_in_own_processes();
  const auto body = [] {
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
  };
  EXPECT_EXIT(::_exit(body()), testing::ExitedWithCode(0), "");
}

TEST(TerminateHookTest, ABlockedSignalGetsNoHandler) {
  run_bodies_in_own_processes();
  const auto body = [] {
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
  };
  EXPECT_EXIT(::_exit(body()), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vesk_app
