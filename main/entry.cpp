#include "main/entry.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "app/log/log_panic.h"
#include "app/log/log_writer.h"
#include "framework/platform/linux/sink_volume_control.h"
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

int finish_run(const std::expected<void, std::string>& outcome, const LogLine& log) {
  if (outcome) {
    log("exit: host loop ended");
    return 0;
  }
  log("exit: host loop failed: " + outcome.error());
  return 1;
}

int app_main() {
  // Before any thread exists, so that only the main thread's wait ever takes a quit signal.
  block_quit_signals();
  const Environment env = Environment::from_process();
  // The log file and the panic hook come first, so that every later line and stop lands in the log.
  prepare_log_file(env);
  murmel_app::install_log_panic_hook();
  const LogLine log = murmel_app::log_line;
  log(start_line());
  return finish_run(run_app(env, log, *vesk_platform::system_volume_control()), log);
}

}  // namespace murmel_main
