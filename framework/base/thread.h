#pragma once
// Named threads. The logical name is kept in full for log lines; the OS name is cut to the
// 15 bytes Linux allows (at a character boundary).
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <thread>

namespace vesk {

// Starts `body` on a new thread named `name`. Fails with the system's error text when the thread
// cannot be created.
std::expected<std::thread, std::string> spawn_named(std::string name, std::function<void()> body);

// Starts `body` detached on a new thread named `name` whose stack is `stack_size` bytes (at least
// the system's minimum). Nothing joins it. Fails with the system's error text.
std::expected<void, std::string> spawn_named(std::string name, std::function<void()> body, std::size_t stack_size);

// The stack of the application's long-lived threads.
inline constexpr std::size_t kDefaultThreadStack = 2 * 1024 * 1024;

// Names the calling thread (logical and OS name).
void set_current_thread_name(const std::string& name);

// The calling thread's logical name: its own name when it has one, "main" on the process's main
// thread, otherwise "unnamed".
std::string current_thread_name();

// Whether the calling thread was given a name (by spawn_named or set_current_thread_name).
bool current_thread_has_name();

// Whether the calling thread is the process's main thread.
bool is_main_thread();

}  // namespace vesk
