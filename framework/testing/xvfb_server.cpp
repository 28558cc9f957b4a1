/*
 * Spawns an Xvfb process, reads the display it chose from a pipe, and later ends it with a signal
 * followed by a wait. The child belongs to an XvfbServer as soon as the spawn succeeds, so the
 * error returns after that point stop it through the destructor. Once the pipe is open, each
 * return from start() leaves both of its ends closed here.
 */
#include "framework/testing/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

extern char** environ;

namespace vesk_testing {

namespace {

std::string errno_text(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

std::expected<std::unique_ptr<XvfbServer>, std::string> XvfbServer::start(std::chrono::milliseconds limit,
                                                                   std::string_view screen) {
  // The read end never leaves this process; the write end is the one Xvfb inherits.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno_text("pipe"));
  const int read_end = fds[0];
  const int write_end = fds[1];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 onto itself clears close-on-exec for the child only.
  posix_spawn_file_actions_adddup2(&actions, write_end, write_end);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  const std::string fd_text = std::to_string(write_end);
  std::vector<std::string> args = {"Xvfb", "-displayfd", fd_text, "-screen", "0", std::string(screen), "-nolisten", "tcp"};
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must stay unchanged and alive until the
  // spawn call returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(write_end);
  if (spawned != 0) {
    ::close(read_end);
    // posix_spawnp returns its error number instead of setting errno, so errno_text would report
    // the wrong cause here.
    return std::unexpected(std::string("cannot run Xvfb: ") + std::strerror(spawned));
  }
  std::unique_ptr<XvfbServer> server(new XvfbServer(pid, ""));

  // Xvfb writes the display number and a line break once it accepts connections.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // A read may bring only part of the line: "1" followed by "2\n" takes two rounds and gives
  // "12\n".
  while (number.empty() || number.back() != '\n') {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::close(read_end);
      return std::unexpected("Xvfb named no display in time");
    }
    pollfd p{read_end, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A wait that timed out goes back to the deadline check at the top, which returns the error.
    if (ready <= 0) continue;
    char buffer[32];
    const ssize_t n = ::read(read_end, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes means end of file. It can arrive because this process closed its own write end
    // above, so the pipe ends when the child does.
    if (n <= 0) {
      ::close(read_end);
      return std::unexpected("Xvfb ended before it named a display");
    }
    number.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(read_end);
  number.pop_back();
  server->display_ = ":" + number;
  return server;
}

void XvfbServer::reap(int signal) {
  // After kill_now() the pid is -1, so the destructor does nothing. Passing 0 or -1 to kill would
  // signal a whole group of processes instead of one.
  if (pid_ <= 0) return;
  ::kill(pid_, signal);
  // The wait collects the exit status, so no zombie remains; an interrupted wait is repeated.
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

void XvfbServer::kill_now() { reap(SIGKILL); }

XvfbServer::~XvfbServer() { reap(SIGTERM); }

}  // namespace vesk_testing
