#include "framework/app/app_loop/terminate_hook.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <mutex>

#include "framework/app/app_loop/event_sink.h"
#include "framework/app/app_loop/process_sink_flag.h"
#include "framework/base/file_descriptor.h"
#include "framework/base/diagnostics.h"

namespace vesk_app {
namespace {

constexpr std::array<int, 3> QUIT_SIGNALS = {SIGTERM, SIGINT, SIGHUP};

// Written once before any handler is installed, read by the handler.
int hook_fd = -1;

vesk::FileDescriptor& hook_descriptor() {
  // Never destroyed: a signal arriving during exit must not find a closed, reused descriptor.
  static auto* descriptor = new vesk::FileDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  return *descriptor;
}

void on_quit_signal(int signal_number) {
  const int saved_errno = errno;
  if (process_sink_registered.load(std::memory_order_acquire)) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(hook_fd, &one, sizeof one);
  } else {
    struct sigaction restore{};
    restore.sa_handler = SIG_DFL;
    ::sigemptyset(&restore.sa_mask);
    ::sigaction(signal_number, &restore, nullptr);
    ::raise(signal_number);
  }
  errno = saved_errno;
}

void install_once() {
  hook_fd = hook_descriptor().get();
  sigset_t blocked;
  ::sigemptyset(&blocked);
  ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  bool answered_elsewhere = false;
  for (const int signal_number : QUIT_SIGNALS) {
    struct sigaction previous{};
    ::sigaction(signal_number, nullptr, &previous);
    // An ignored signal ends nothing, so it is kept as it is and needs no notice.
    if (previous.sa_handler == SIG_IGN) continue;
    if (previous.sa_handler != SIG_DFL || ::sigismember(&blocked, signal_number) == 1) {
      answered_elsewhere = true;
      continue;
    }
    struct sigaction hook{};
    hook.sa_handler = on_quit_signal;
    ::sigemptyset(&hook.sa_mask);
    hook.sa_flags = SA_RESTART;
    ::sigaction(signal_number, &hook, nullptr);
  }
  if (answered_elsewhere) {
    vesk::diagnostic(
        "vesk: the app delegate already answers applicationShouldTerminate:; system quits end the app without a quit "
        "request");
  }
}

}  // namespace

void install_terminate_hook() {
  static std::once_flag once;
  std::call_once(once, install_once);
}

int terminate_hook_fd() { return hook_fd; }

bool answer_quit_requests() {
  if (hook_fd < 0) return false;
  std::uint64_t pending = 0;
  if (::read(hook_fd, &pending, sizeof pending) != static_cast<ssize_t>(sizeof pending) || pending == 0) {
    return false;
  }
  // Requests that arrived together are one request: the application answers it once.
  if (const auto sink = process_sink()) event_sink_post(sink, RequestQuit{});
  return true;
}

}  // namespace vesk_app
