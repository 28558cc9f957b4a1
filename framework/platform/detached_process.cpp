#include "framework/platform/detached_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "framework/base/thread.h"

extern char** environ;

namespace vesk_platform {

std::expected<pid_t, int> start_detached(const std::string& program, std::span<const std::string> arguments,
                                         ReapedHook on_reaped) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The caller's thread may block the quit signals (the service's threads do, so that only the
  // main thread takes them) and the program ignores SIGPIPE; a started program must not inherit
  // either, or it could neither be stopped nor see its reader go.
  posix_spawnattr_t attributes;
  if (const int made = ::posix_spawnattr_init(&attributes); made != 0) return std::unexpected(made);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int started = ::posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (started != 0) return std::unexpected(started);

  auto reap = [pid, hook = std::move(on_reaped)] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (hook) hook(pid);
  };
  // One thread per child: waitpid on that exact pid never takes another part's children, and the
  // caller returns at once. Detached, so an opener that lingers never holds up shutdown.
  auto reaper = vesk::spawn_named("vesk-reap", reap);
  if (reaper) {
    reaper->detach();
  } else {
    // No thread to spare: waiting here is slower, but leaves no zombie behind.
    reap();
  }
  return pid;
}

}  // namespace vesk_platform
