#include "framework/base/thread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <optional>
#include <system_error>

#include "framework/base/utf8.h"

namespace vesk {
namespace {

thread_local std::optional<std::string> t_name;

}  // namespace

void set_current_thread_name(const std::string& name) {
  t_name = name;
  // Linux keeps 15 bytes plus the terminator; cut at a character boundary so the name stays UTF-8.
  std::string os_name = truncate_utf8_bytes(name, 15);
  pthread_setname_np(pthread_self(), os_name.c_str());
}

std::string current_thread_name() {
  if (t_name) return *t_name;
  if (static_cast<pid_t>(syscall(SYS_gettid)) == getpid()) return "main";
  return "unnamed";
}

std::expected<std::thread, std::string> spawn_named(std::string name, std::function<void()> body) {
  try {
    return std::thread([name = std::move(name), body = std::move(body)]() {
      set_current_thread_name(name);
      body();
    });
  } catch (const std::system_error& e) {
    return std::unexpected(std::string(e.code().message()));
  }
}

}  // namespace vesk
