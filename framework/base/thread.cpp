/*
 * Starts named threads and answers who the calling thread is. Both spawn functions set the name on
 * the new thread before they run the body, so the body sees its name from the start. The name
 * lives in thread-local storage, with a shortened copy given to the system.
 */
#include "framework/base/thread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <limits.h>
#include <memory>
#include <optional>
#include <algorithm>
#include <system_error>

#include "framework/base/utf8.h"

namespace vesk {
namespace {

// Empty until the thread is named; a thread given an empty string still counts as named.
thread_local std::optional<std::string> t_name;

}  // namespace

void set_current_thread_name(const std::string& name) {
  t_name = name;
  // Linux keeps 15 bytes plus the terminator; cut at a character boundary so the name stays UTF-8.
  std::string os_name = truncate_utf8_bytes(name, 15);
  // A longer name would be refused with an error rather than cut: "murmel-engine-worker-long" is
  // passed as "murmel-engine-w".
  pthread_setname_np(pthread_self(), os_name.c_str());
}

std::string current_thread_name() {
  // Looked at first, so a main thread that was given a name reports that name instead of "main".
  if (t_name) return *t_name;
  if (is_main_thread()) return "main";
  return "unnamed";
}

bool current_thread_has_name() { return t_name.has_value(); }

// On Linux the first thread's id equals the process id.
bool is_main_thread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

std::expected<std::thread, std::string> spawn_named(std::string name, std::function<void()> body) {
  try {
    // The catch covers only the creation of the thread; an exception that leaves the body ends the
    // process.
    return std::thread([name = std::move(name), body = std::move(body)]() {
      set_current_thread_name(name);
      body();
    });
  } catch (const std::system_error& e) {
    return std::unexpected(std::string(e.code().message()));
  }
}

std::expected<void, std::string> spawn_named(std::string name, std::function<void()> body, std::size_t stack_size) {
  struct Start {
    std::string name;
    std::function<void()> body;
  };
  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes); error != 0) return std::unexpected(std::string(std::strerror(error)));
  int error = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // A size below the system's minimum would be refused, so it is raised to it.
  if (error == 0) error = pthread_attr_setstacksize(&attributes, std::max<std::size_t>(stack_size, PTHREAD_STACK_MIN));
  if (error != 0) {
    pthread_attr_destroy(&attributes);
    return std::unexpected(std::string(std::strerror(error)));
  }
  // On the heap because this function may return before the new thread reads it.
  auto start = std::make_unique<Start>(Start{std::move(name), std::move(body)});
  pthread_t thread;
  error = pthread_create(
      &thread, &attributes,
      [](void* raw) -> void* {
        std::unique_ptr<Start> own(static_cast<Start*>(raw));
        set_current_thread_name(own->name);
        std::function<void()> run = std::move(own->body);
        // Frees the start record before the body runs, so a long-lived thread does not hold it.
        own.reset();
        run();
        return nullptr;
      },
      start.get());
  pthread_attr_destroy(&attributes);
  // The pthread calls return the error instead of setting errno. On this path the start record is
  // still owned here and is freed on return.
  if (error != 0) return std::unexpected(std::string(std::strerror(error)));
  (void)start.release();  // the new thread owns it now
  return {};
}

}  // namespace vesk
