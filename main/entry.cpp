#include "main/entry.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "app/log/log_panic.h"
#include "app/log/log_writer.h"
#include "framework/base/heap_tuning.h"
#include "framework/platform/linux/sink_volume_control.h"
#include "main/desktop_host.h"
#include "main/display_probe.h"
#include "main/log_folder.h"
#include "main/run_app.h"
#include "main/run_end.h"

namespace murmel_main {
namespace {

constexpr const char* kVersion = "0.1.1";

constexpr const char* target_os() {
#if defined(__linux__)
  return "linux";
#elif defined(__APPLE__)
  return "macos";
#else
  return "unknown";
#endif
}

constexpr const char* target_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#else
  return "unknown";
#endif
}

}  // namespace

std::string start_line() {
  return std::string("startup: murmel ") + kVersion + " (" + target_os() + " " + target_arch() + ")";
}

void prepare_process() {
  // First, before the threads and the frames allocate what the settings are for.
  vesk::keep_freed_memory();
  signal(SIGPIPE, SIG_IGN);
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      const int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (null_fd >= 0 && null_fd != fd) {
        dup2(null_fd, fd);
        close(null_fd);
      }
    }
  }
}

int finish_run(const std::expected<RunEnded, std::string>& outcome, const LogLine& log) {
  if (outcome == RunEnded::HandedOver) return 0;
  if (outcome) {
    log("exit: host loop ended");
    return 0;
  }
  log("exit: host loop failed: " + outcome.error());
  return 1;
}

int app_main() {
  const Environment env = Environment::from_process();
  // Before any thread exists: a windowed run leaves the quit signals to the host, which takes them
  // as the system's quit request, while a run without windows blocks them for its own wait, so
  // that no worker ever takes one by chance.
  const auto display = probe_display(env.display);
  if (!display) block_quit_signals();
  // The log file and the panic hook come first, so that every later line and stop lands in the log.
  prepare_log_file(env);
  murmel_app::install_log_panic_hook();
  const LogLine log = murmel_app::log_line;
  log(start_line());
  auto& control = *vesk_platform::system_volume_control();
  if (display) return finish_run(run_windowed_app(env, log, control, desktop_windowed_host(*env.display)), log);
  return finish_run(run_app(env, log, control, display.error()), log);
}

}  // namespace murmel_main
