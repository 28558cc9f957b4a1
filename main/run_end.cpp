/*
 * Turns both ways a windowless run can end into readable file descriptors, so that one poll covers
 * them: a signalfd for SIGTERM and SIGINT, an eventfd for the service's exit. block_quit_signals
 * must come first, since a signalfd reliably receives only signals that stay blocked. After wait
 * reports a system quit, quit_requested_by_system passes it to the service and gives it limited
 * time.
 */
#include "main/run_end.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace murmel_main {
namespace {

sigset_t quit_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

void block_quit_signals() {
  const sigset_t set = quit_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

std::expected<std::shared_ptr<RunEnd>, std::string> RunEnd::create() {
  // The eventfd keeps its count until it is read, and wait does not read it, so an exit requested
  // before the wait begins is not lost.
  const int exit_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (exit_fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  const sigset_t set = quit_signals();
  const int signal_fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signal_fd < 0) {
    // close may overwrite errno, so the signalfd error is kept first.
    const int error = errno;
    close(exit_fd);
    return std::unexpected(std::string(std::strerror(error)));
  }
  return std::shared_ptr<RunEnd>(new RunEnd(exit_fd, signal_fd));
}

RunEnd::~RunEnd() {
  close(exit_fd_);
  close(signal_fd_);
}

void RunEnd::request_exit() {
  const std::uint64_t one = 1;
  (void)!write(exit_fd_, &one, sizeof one);
}

RunEnd::Reason RunEnd::wait() {
  while (true) {
    pollfd fds[2] = {{signal_fd_, POLLIN, 0}, {exit_fd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      // Nothing left to wait with: end the run as if the system had asked.
      return Reason::SystemQuit;
    }
    // The signal is looked at first: with both descriptors ready the reason is SystemQuit.
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info;
      (void)!read(signal_fd_, &info, sizeof info);
      return Reason::SystemQuit;
    }
    if (fds[1].revents & POLLIN) return Reason::HostExit;
  }
}

void quit_requested_by_system(const murmel_app::ServiceSender& service, const ServiceFinished& finished,
                              const LogLine& log, std::chrono::nanoseconds limit) {
  log("quit: requested by the system");
  murmel_app::send_service_event(service, murmel_app::ServiceEvent{murmel_app::ServiceEvent::Quit{}});
  if (finished.wait_for(limit)) {
    log("quit: service stopped");
  } else {
    log("quit: service still running after 2 s; ending anyway");
  }
}

}  // namespace murmel_main
