#pragma once
// Runs the real program with exactly the environment a test gives and reads what it writes to
// standard error; once the test's condition holds over the lines so far, the program is asked to
// quit with a signal, and its lines are collected until it has ended.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace murmel_main::testing {

struct ProgramRun {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  std::vector<std::string> lines;
  // The program outlived the ending's limit and was killed.
  bool killed_at_limit = false;
  // Everything it wrote to standard error.
  std::size_t bytes = 0;
};

// How a run ends once the test's condition holds: `signal` is sent (none when 0), then `after`
// runs (ending the X server right behind a SIGTERM, as a logout does); a program still running
// `limit` later is killed.
struct RunEnding {
  int signal = SIGTERM;
  std::function<void()> after = {};
  std::optional<std::chrono::milliseconds> limit = std::nullopt;
};

// In a forked child: becomes `program` (the build's own program unless a test installed a copy
// elsewhere) with exactly `environment`.
[[noreturn]] inline void exec_program(const std::vector<std::string>& environment,
                                      const std::string& program = MURMEL_BINARY) {
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  ::execve(program.c_str(), argv, envp.data());
  ::_exit(127);
}

// The line after which the program runs until it is asked to quit.
inline bool started_up(std::string_view line) {
  return line == "murmel: startup: dictation service running" ||
         line.starts_with("murmel: startup: dictation service failed: ");
}

using ReadyWhen = std::function<bool(const std::vector<std::string>& lines)>;

inline bool has_started_up(const std::vector<std::string>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return started_up(line); });
}

inline ProgramRun run_program_until(const std::vector<std::string>& environment, const ReadyWhen& ready,
                                    const RunEnding& ending, const std::string& program = MURMEL_BINARY) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_fds[1], 2);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    exec_program(environment, program);
  }
  ::close(pipe_fds[1]);

  // The pipe is drained on a thread of its own while `ready` runs, which may press, wait and read
  // for a minute: a program whose lines filled the pipe meanwhile would block in its next write.
  struct Collected {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> lines;
    std::size_t bytes = 0;
    bool ended = false;
  } collected;
  std::thread reader([&collected, fd = pipe_fds[0]] {
    std::string partial;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
      partial.append(buffer, static_cast<std::size_t>(n));
      {
        std::lock_guard hold(collected.lock);
        collected.bytes += static_cast<std::size_t>(n);
      }
      std::vector<std::string> complete;
      for (std::size_t end; (end = partial.find('\n')) != std::string::npos; partial.erase(0, end + 1)) {
        complete.push_back(partial.substr(0, end));
      }
      if (complete.empty()) continue;
      std::lock_guard hold(collected.lock);
      collected.lines.insert(collected.lines.end(), complete.begin(), complete.end());
      collected.changed.notify_all();
    }
    std::lock_guard hold(collected.lock);
    if (!partial.empty()) collected.lines.push_back(partial);
    collected.ended = true;
    collected.changed.notify_all();
  });

  std::size_t seen = 0;
  for (;;) {
    std::vector<std::string> so_far;
    bool ended = false;
    {
      std::unique_lock hold(collected.lock);
      collected.changed.wait(hold, [&] { return collected.ended || collected.lines.size() > seen; });
      ended = collected.ended;
      if (collected.lines.size() > seen) so_far = collected.lines;
      seen = collected.lines.size();
    }
    // The child is not reaped before waitpid below, so its pid still names it here.
    if (!so_far.empty() && ready(so_far)) {
      if (ending.signal != 0) ::kill(pid, ending.signal);
      if (ending.after) ending.after();
      break;
    }
    if (ended) break;
  }
  bool killed = false;
  if (ending.limit) {
    std::unique_lock hold(collected.lock);
    if (!collected.changed.wait_for(hold, *ending.limit, [&] { return collected.ended; })) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
  }
  reader.join();
  ::close(pipe_fds[0]);
  ProgramRun run;
  run.lines = std::move(collected.lines);
  run.bytes = collected.bytes;
  run.killed_at_limit = killed;
  int wait_status = 0;
  ::waitpid(pid, &wait_status, 0);
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return run;
}

inline ProgramRun run_program(const std::vector<std::string>& environment, const ReadyWhen& ready = has_started_up,
                              int quit_signal = SIGTERM, const std::string& program = MURMEL_BINARY) {
  return run_program_until(environment, ready, RunEnding{.signal = quit_signal}, program);
}

// The lines as standard error carries them.
inline std::vector<std::string> echoed(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back("murmel: " + line);
  return out;
}

// Every line, one to a line: a failure shows the whole run, where PrintToString stops at 32.
inline std::string all_lines(const std::vector<std::string>& lines) {
  std::string out = "\n";
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

inline std::size_t count_of(const std::vector<std::string>& lines, std::string_view line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace murmel_main::testing
