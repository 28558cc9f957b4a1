#pragma once
// Runs the real program with exactly the environment a test gives and reads what it writes to
// standard error; once the test's condition holds over the lines so far, the program is asked to
// quit with a signal, and its lines are collected until it has ended.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace murmel_main::testing {

struct ProgramRun {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  std::vector<std::string> lines;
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

inline ProgramRun run_program(const std::vector<std::string>& environment, const ReadyWhen& ready = has_started_up,
                              int quit_signal = SIGTERM, const std::string& program = MURMEL_BINARY) {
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
  ProgramRun run;
  std::string partial;
  bool asked = false;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    partial.append(buffer, static_cast<std::size_t>(n));
    bool new_lines = false;
    for (std::size_t end; (end = partial.find('\n')) != std::string::npos; partial.erase(0, end + 1)) {
      run.lines.push_back(partial.substr(0, end));
      new_lines = true;
    }
    if (!asked && new_lines && ready(run.lines)) {
      ::kill(pid, quit_signal);
      asked = true;
    }
  }
  if (!partial.empty()) run.lines.push_back(partial);
  ::close(pipe_fds[0]);
  int wait_status = 0;
  ::waitpid(pid, &wait_status, 0);
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return run;
}

// The lines as standard error carries them.
inline std::vector<std::string> echoed(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back("murmel: " + line);
  return out;
}

inline std::size_t count_of(const std::vector<std::string>& lines, std::string_view line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace murmel_main::testing
