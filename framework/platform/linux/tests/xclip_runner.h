#pragma once
// xclip, the X clipboard's command-line client, run against a test's display: the other program
// that reads the clipboard or owns the user's clipboard in the clipboard and insertion tests.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "framework/platform/linux/x11_clipboard.h"

extern char** environ;

namespace vesk_platform::testing_xclip {

using Bytes = std::vector<std::uint8_t>;

// How long a reading xclip may take: far more than the largest of the tests' transfers needs
// with every core busy.
inline constexpr std::chrono::seconds kReadLimit{60};

struct Run {
  int status = -1;
  std::string out;
  pid_t pid = 0;
};

// Runs xclip against `display`. With `input`, xclip keeps serving it from a background child
// until another client takes the clipboard, so its output goes nowhere; without, its output is
// collected.
inline Run xclip(const std::string& display, std::vector<std::string> args, const std::optional<Bytes>& input = {}) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) env_strings.emplace_back(*e);
  }
  env_strings.push_back("DISPLAY=" + display);
  std::vector<char*> env;
  for (auto& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);
  args.insert(args.begin(), {"xclip", "-selection", "clipboard"});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input) {
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  }
  Run run;
  const int spawned = posix_spawnp(&run.pid, "xclip", &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return run;
  }
  if (input) {
    close(pipe_fds[0]);
    std::size_t at = 0;
    while (at < input->size()) {
      const auto wrote = write(pipe_fds[1], input->data() + at, input->size() - at);
      if (wrote <= 0) break;
      at += static_cast<std::size_t>(wrote);
    }
    close(pipe_fds[1]);
  } else {
    close(pipe_fds[1]);
    // A reader that never gets its answer would hold the test until CTest's timeout, which says
    // nothing of where it stood: after the bound it is ended and the run fails here.
    const auto deadline = std::chrono::steady_clock::now() + kReadLimit;
    char buffer[65536];
    while (true) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd readable{pipe_fds[0], POLLIN, 0};
      const int ready = left.count() > 0 ? poll(&readable, 1, static_cast<int>(left.count())) : 0;
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) {
        std::fprintf(stderr, "xclip %s gave no answer in %lld s; ended\n", args.back().c_str(),
                     static_cast<long long>(kReadLimit.count()));
        kill(run.pid, SIGKILL);
        break;
      }
      const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      run.out.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_fds[0]);
  }
  int status = 0;
  while (waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// xclip takes the clipboard with `data` (with `args` such as {"-t", "image/png"}), as the user
// copying in another program; awaited through the change count it raises on `clipboard`. False
// when xclip failed or never took the clipboard.
inline bool xclip_copies(X11Clipboard& clipboard, const std::string& display, const Bytes& data,
                         std::vector<std::string> args = {}) {
  const long before = clipboard.pasteboard_change_count();
  args.insert(args.begin(), "-i");
  return xclip(display, std::move(args), data).status == 0 && clipboard.wait_for_change(before, std::chrono::seconds(20));
}

inline bool xclip_copies(X11Clipboard& clipboard, const std::string& display, const std::string& text) {
  return xclip_copies(clipboard, display, Bytes(text.begin(), text.end()));
}

// The clipboard's text as another program pastes it.
inline std::string xclip_pastes(const std::string& display) { return xclip(display, {"-o"}).out; }

}  // namespace vesk_platform::testing_xclip
