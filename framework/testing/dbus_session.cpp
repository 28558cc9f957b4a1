#include "framework/testing/dbus_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

extern char** environ;

namespace vesk_testing {
namespace {

// The environment of the parent with `overrides` ("NAME=value") replacing or adding entries and
// the display variables removed, so no daemon can reach a real desktop or show a prompt on it.
std::vector<std::string> child_environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> out;
  auto overridden = [&](std::string_view entry) {
    const std::string_view name = entry.substr(0, entry.find('='));
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY") return true;
    for (const auto& o : overrides) {
      if (o.substr(0, o.find('=')) == name) return true;
    }
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e) {
    if (!overridden(*e)) out.emplace_back(*e);
  }
  out.insert(out.end(), overrides.begin(), overrides.end());
  return out;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// Starts `argv` with `env`; `fds` maps child descriptors (index) to parent descriptors to dup2.
// The child leads a process group of its own when `new_group` is set.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env, const std::vector<std::pair<int, int>>& fds,
            bool new_group) {
  // Everything the child needs is prepared before fork: only async-signal-safe calls follow.
  std::vector<char*> argv_p = pointers(argv);
  std::vector<char*> env_p = pointers(env);
  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid != 0) {
    if (null_fd >= 0) ::close(null_fd);
    return pid;
  }
  if (new_group) ::setpgid(0, 0);
  if (null_fd >= 0) {
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
  }
  for (const auto& [child, parent] : fds) {
    if (parent >= 0 && ::dup2(parent, child) < 0) ::_exit(126);
  }
  ::execvpe(argv_p[0], argv_p.data(), env_p.data());
  ::_exit(127);
}

int wait_exit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads one line from `fd` within `limit`; empty when the writer closed first or time ran out.
std::string read_line(int fd, std::chrono::milliseconds limit) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return {};
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    line.append(buffer, static_cast<std::size_t>(n));
  }
  return line.substr(0, line.find('\n'));
}

void write_whole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

ScopedSessionBus::ScopedSessionBus(const std::string& address) {
  if (const char* former = std::getenv("DBUS_SESSION_BUS_ADDRESS")) former_ = former;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

ScopedSessionBus::~ScopedSessionBus() {
  if (former_) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", former_->c_str(), 1);
  } else {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

std::expected<std::unique_ptr<DbusSession>, std::string> DbusSession::start(DbusSessionOptions options) {
  std::unique_ptr<DbusSession> session(new DbusSession());
  const auto root = session->dir_.path();
  for (const char* sub : {"home", "run", "data", "config", "cache"}) {
    std::filesystem::create_directories(root / sub);
    ::chmod((root / sub).c_str(), 0700);
  }
  // Descriptor 3 carries the bus address out; 4 is the keyring daemon's standard input (the
  // password); 5 is the lifeline: when its writer, this process, closes it or dies, the script ends
  // the daemon and dbus-run-session then ends the bus, so nothing outlives a test, not even one that
  // crashed. The daemons write into a log of their own, never into the test's output.
  const std::string daemon = options.secret_service
                                 ? "gnome-keyring-daemon --foreground --unlock --components=secrets <&4 4<&- 5<&- & "
                                   "keyring=$!; exec 4<&-; cat <&5 >/dev/null; kill $keyring; wait $keyring"
                                 : "exec 4<&-; exec cat <&5 >/dev/null";
  const std::string script = "printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\" >&3; exec 3>&-; " + daemon;
  auto env = child_environment({"HOME=" + (root / "home").string(), "XDG_RUNTIME_DIR=" + (root / "run").string(),
                                "XDG_DATA_HOME=" + (root / "data").string(),
                                "XDG_CONFIG_HOME=" + (root / "config").string(),
                                "XDG_CACHE_HOME=" + (root / "cache").string()});
  int address_pipe[2];
  int input_pipe[2];
  int lifeline_pipe[2];
  if (::pipe2(address_pipe, O_CLOEXEC) != 0) return std::unexpected(std::string("pipe: ") + std::strerror(errno));
  if (::pipe2(input_pipe, O_CLOEXEC) != 0 || ::pipe2(lifeline_pipe, O_CLOEXEC) != 0) {
    return std::unexpected(std::string("pipe: ") + std::strerror(errno));
  }
  const std::string log_path = (root / "daemons.log").string();
  const int log_fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  session->group_ = spawn({"dbus-run-session", "--", "sh", "-c", script}, env,
                          {{1, log_fd}, {2, log_fd}, {3, address_pipe[1]}, {4, input_pipe[0]}, {5, lifeline_pipe[0]}},
                          true);
  for (int fd : {log_fd, address_pipe[1], input_pipe[0], lifeline_pipe[0]}) ::close(fd);
  session->lifeline_fd_ = lifeline_pipe[1];
  if (session->group_ < 0) {
    ::close(address_pipe[0]);
    ::close(input_pipe[1]);
    return std::unexpected(std::string("fork: ") + std::strerror(errno));
  }
  // The daemon reads the password up to the end of its input.
  if (options.secret_service) write_whole(input_pipe[1], options.keyring_password);
  ::close(input_pipe[1]);
  session->address_ = read_line(address_pipe[0], options.start_limit);
  ::close(address_pipe[0]);
  auto failure = [&](std::string what) {
    std::ifstream log(log_path);
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    return std::unexpected(what + (text.empty() ? "" : "; its log: " + text));
  };
  if (session->address_.empty()) return failure("dbus-run-session gave no bus address");

  if (options.secret_service) {
    // Waits for the daemon to own the Secret Service name on this bus: its own signal of readiness.
    const int waited = session->run({"gdbus", "wait", "--session", "--timeout",
                                     std::to_string(options.start_limit.count()), "org.freedesktop.secrets"});
    if (waited != 0) return failure("gnome-keyring-daemon did not take the Secret Service name");
  }
  return session;
}

DbusSession::~DbusSession() {
  if (lifeline_fd_ >= 0) ::close(lifeline_fd_);
  if (group_ > 0) wait_exit(group_);
}

int DbusSession::run(const std::vector<std::string>& argv) const {
  const auto root = dir_.path();
  auto env = child_environment({"DBUS_SESSION_BUS_ADDRESS=" + address_, "HOME=" + (root / "home").string(),
                                "XDG_RUNTIME_DIR=" + (root / "run").string()});
  const pid_t pid = spawn(argv, env, {}, false);
  if (pid < 0) return -1;
  return wait_exit(pid);
}

int DbusSession::run(const std::vector<std::string>& argv, std::string_view input) const {
  // A socket rather than a pipe, so that the write below can refuse SIGPIPE.
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return -1;
  const auto root = dir_.path();
  auto env = child_environment({"DBUS_SESSION_BUS_ADDRESS=" + address_, "HOME=" + (root / "home").string(),
                                "XDG_RUNTIME_DIR=" + (root / "run").string()});
  const pid_t pid = spawn(argv, env, {{0, fds[0]}}, false);
  ::close(fds[0]);
  // A command that stops reading must not end this process with SIGPIPE.
  bool written = pid >= 0;
  for (std::size_t at = 0; written && at < input.size();) {
    const ssize_t n = ::send(fds[1], input.data() + at, input.size() - at, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  ::close(fds[1]);
  if (pid < 0) return -1;
  return wait_exit(pid);
}

std::expected<void, std::string> DbusSession::lock_default_collection() const {
  const int status = run({"gdbus", "call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
                          "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.Lock",
                          "['/org/freedesktop/secrets/aliases/default']"});
  if (status != 0) return std::unexpected("locking the default collection failed with status " + std::to_string(status));
  return {};
}

}  // namespace vesk_testing
