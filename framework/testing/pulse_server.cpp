/*
 * Runs a private PulseAudio process for tests. `start` sets up the folders, launches the process
 * and points PULSE_SERVER at it; `launch` reads the server's log until it reports ready, then
 * hands the pipe to a thread that drains it for the rest of the server's life. Control commands go
 * through short-lived `pactl` children, built with the same spawn helper. `pid_` and `log_reader_`
 * belong together: `end_server` must end the process before it joins the thread, and `restart`
 * relies on that before it launches again. `log_` is shared with the thread and guarded by
 * `log_mutex_`.
 */
#include "framework/testing/pulse_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace vesk_testing {
namespace {

// On success the caller owns both: it must close `output` and reap `pid`.
struct Spawned {
  pid_t pid = -1;
  int output = -1;  // read end of the child's chosen output
};

// Starts `argv` with `env`, its stdout or stderr (as asked) on a pipe and the other on /dev/null.
std::expected<Spawned, std::string> spawn_with_output(const std::vector<std::string>& argv,
                                                      const std::vector<std::string>& env, bool want_stderr) {
  int fds[2];
  // Close-on-exec keeps both ends out of other children; the copy made by dup2 below loses the
  // flag, so the intended child keeps its output.
  if (pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(std::string("pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], want_stderr ? 2 : 1);
  posix_spawn_file_actions_addopen(&actions, want_stderr ? 1 : 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  // The pointers borrow from `argv` and `env`, which outlive the call; the cast only satisfies the
  // C signature, since the strings are not modified.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or a reader of `fds[0]` would never see end of file after
  // the child exits.
  close(fds[1]);
  // posix_spawnp returns the error number itself, so `rc` and not errno is turned into text.
  if (rc != 0) {
    close(fds[0]);
    return std::unexpected(argv[0] + ": " + std::strerror(rc));
  }
  return Spawned{pid, fds[0]};
}

// This process's environment with `extra` taking precedence. The key compared includes the '=', so
// "HOME=/tmp/x" replaces HOME but leaves a variable such as HOMEPAGE alone.
std::vector<std::string> inherited_env(const std::vector<std::string>& extra) {
  std::vector<std::string> env = extra;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    const std::string key = entry.substr(0, eq + 1);
    bool replaced = false;
    for (const auto& x : extra) replaced = replaced || x.starts_with(key);
    if (!replaced) env.push_back(entry);
  }
  return env;
}

// One channel more than there are commas: "front-left,front-right" has one comma and gives "2".
std::string channels_of(const std::string& channel_map) {
  return std::to_string(std::count(channel_map.begin(), channel_map.end(), ',') + 1);
}

}  // namespace

std::expected<std::unique_ptr<PulseServer>, std::string> PulseServer::start() {
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<PulseServer> server(new PulseServer());
  const auto dir = server->dir_.path();
  std::filesystem::create_directories(dir / "runtime");
  std::filesystem::create_directories(dir / "state");
  server->address_ = "unix:" + (dir / "native").string();
  if (auto launched = server->launch(); !launched) return std::unexpected(launched.error());
  if (const char* old = std::getenv("PULSE_SERVER")) server->previous_server_env_ = old;
  setenv("PULSE_SERVER", server->address_.c_str(), 1);
  return server;
}

std::expected<void, std::string> PulseServer::launch() {
  const auto dir = dir_.path();
  const std::string socket = (dir / "native").string();
  // Without daemonizing, the spawned child stays the server itself, so `pid_` is the process to
  // signal and reap. `-n` skips the default script, which leaves just the modules named here. The
  // log goes to stderr because that is the stream `launch` reads for readiness.
  std::vector<std::string> argv = {"pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1",
                                   "--log-target=stderr", "--log-level=info", "--disable-shm=yes",
                                   "-L", "module-native-protocol-unix socket=" + socket + " auth-anonymous=1"};
  for (const char* source : {"fifo_a", "fifo_b"}) {
    argv.push_back("-L");
    argv.push_back(std::string("module-pipe-source source_name=") + source + " file=" + fifo(source).string() +
                   " format=float32le rate=48000 channels=1");
  }
  argv.push_back("-L");
  argv.push_back("module-null-sink sink_name=null_sink");
  // As root the server runs only with an explicit runtime folder of its own.
  const std::vector<std::string> env = inherited_env({"HOME=" + dir.string(),
                                                      "XDG_RUNTIME_DIR=" + (dir / "runtime").string(),
                                                      "PULSE_RUNTIME_PATH=" + (dir / "runtime").string(),
                                                      "PULSE_STATE_PATH=" + (dir / "state").string()});
  auto spawned = spawn_with_output(argv, env, true);
  if (!spawned) return std::unexpected(spawned.error());
  // Stored before the wait, so that the destructor also ends a server that never became ready.
  pid_ = spawned->pid;

  // Ready when the server says so in its log; gone when its log ends first.
  std::string pending;
  bool ready = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!ready) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{spawned->output, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check, which decides whether to
    // give up after 30 seconds.
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(spawned->output, buffer, sizeof buffer);
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    // Searches all the text so far, because one read may end in the middle of the message.
    ready = pending.find("Daemon startup complete.") != std::string::npos;
  }
  {
    std::lock_guard lock(log_mutex_);
    log_ += pending;
  }
  const int fd = spawned->output;
  // Started even when the server is not ready: the thread owns `fd` from here and closes it.
  // Without a reader the pipe would fill up and block the server on its own log writes.
  log_reader_ = std::thread([this, fd] { drain_log(fd); });
  if (!ready) return std::unexpected("pulseaudio did not start: " + log());

  // Needs a running server, hence after the wait. As `restart` comes through here too, a new
  // server gets the same defaults.
  if (auto set = pactl({"set-default-source", "fifo_a"}); !set) return std::unexpected(set.error());
  if (auto set = pactl({"set-default-sink", "null_sink"}); !set) return std::unexpected(set.error());
  return {};
}

// Does nothing the second time, as `pid_` is reset once the child is reaped; a later signal
// therefore cannot hit a reused pid.
void PulseServer::end_server(int signal_number) {
  if (pid_ > 0) {
    kill(pid_, signal_number);
    kill(pid_, SIGCONT);  // a paused server takes its signal only once it runs again
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  if (log_reader_.joinable()) log_reader_.join();  // the log ends with the server
}

void PulseServer::kill_server() { end_server(SIGKILL); }

std::expected<void, std::string> PulseServer::restart() {
  end_server(SIGKILL);
  // A killed server leaves its socket, pid file and FIFOs behind; the new one must not find them.
  std::error_code ignored;
  std::filesystem::remove(dir_.path() / "native", ignored);
  std::filesystem::remove(dir_.path() / "runtime" / "pid", ignored);
  // Covers the FIFOs of sources added by a test as well as the two built in.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path(), ignored)) {
    if (entry.path().extension() == ".fifo") std::filesystem::remove(entry.path(), ignored);
  }
  return launch();
}

void PulseServer::drain_log(int fd) {
  char buffer[4096];
  while (true) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    // Locked only after the read returns, so `log()` never waits for a quiet server to write.
    std::lock_guard lock(log_mutex_);
    log_.append(buffer, static_cast<std::size_t>(n));
    // Past 1 MiB just the newest 512 KiB stay: at 1,048,600 bytes the first 524,312 are dropped.
    if (log_.size() > (1 << 20)) log_.erase(0, log_.size() - (1 << 19));
  }
  close(fd);
}

std::string PulseServer::log() const {
  std::lock_guard lock(log_mutex_);
  return log_;
}

PulseServer::~PulseServer() {
  if (previous_server_env_) {
    setenv("PULSE_SERVER", previous_server_env_->c_str(), 1);
  } else {
    unsetenv("PULSE_SERVER");
  }
  // Runs before the members are destroyed, so the process is gone when `dir_` removes its folder
  // and the thread is joined before its destructor.
  end_server(SIGTERM);
}

std::expected<std::string, std::string> PulseServer::pactl(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"pactl", "--server=" + address_};
  argv.insert(argv.end(), args.begin(), args.end());
  // Only stdout is captured; pactl's stderr goes to /dev/null, so the error below names the
  // command and not pactl's reason.
  auto spawned = spawn_with_output(argv, inherited_env({}), false);
  if (!spawned) return std::unexpected(spawned.error());
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(spawned->output, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  // Output is read to its end before waitpid, since a child blocked on a full pipe would never
  // exit.
  close(spawned->output);
  int status = 0;
  waitpid(spawned->pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string command;
    for (const auto& a : args) command += " " + a;
    return std::unexpected("pactl" + command + " failed");
  }
  return out;
}

std::expected<void, std::string> PulseServer::add_fifo_source(const std::string& name,
                                                             const std::string& channel_map) {
  // The channel count is derived from the map, so the two cannot disagree.
  auto loaded = pactl({"load-module", "module-pipe-source", "source_name=" + name, "file=" + fifo(name).string(),
                       "format=float32le", "rate=48000", "channels=" + channels_of(channel_map),
                       "channel_map=" + channel_map});
  if (!loaded) return std::unexpected(loaded.error() + "\n" + log());
  return {};
}

std::expected<void, std::string> PulseServer::add_null_sink(const std::string& name, const std::string& channel_map) {
  auto loaded = pactl({"load-module", "module-null-sink", "sink_name=" + name, "format=float32le", "rate=48000",
                       "channels=" + channels_of(channel_map), "channel_map=" + channel_map});
  if (!loaded) return std::unexpected(loaded.error() + "\n" + log());
  return {};
}

// Never with a pid of -1 or 0, which would reach every process of the user or the group.
void PulseServer::pause() const {
  if (pid_ > 0) kill(pid_, SIGSTOP);
}
void PulseServer::resume() const {
  if (pid_ > 0) kill(pid_, SIGCONT);
}

bool PulseServer::write_fifo(const std::string& source, std::span<const float> samples) const {
  const int fd = open(fifo(source).c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const auto* bytes = reinterpret_cast<const char*>(samples.data());
  std::size_t left = samples.size_bytes();
  while (left > 0) {
    // A write may take only part of the data, so the loop advances by what was accepted: 480
    // samples are 1920 bytes, and after 1000 of them 920 remain.
    const ssize_t n = write(fd, bytes, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes += n;
    left -= static_cast<std::size_t>(n);
  }
  close(fd);
  return left == 0;
}

}  // namespace vesk_testing
