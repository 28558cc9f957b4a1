#pragma once
// Named threads. The logical name is kept in full for log lines; the OS name is cut to the
// 15 bytes Linux allows (at a character boundary).
#include <expected>
#include <functional>
#include <string>
#include <thread>

namespace vesk {

// Starts `body` on a new thread named `name`. Fails with the system's error text when the thread
// cannot be created.
std::expected<std::thread, std::string> spawn_named(std::string name, std::function<void()> body);

// Names the calling thread (logical and OS name).
void set_current_thread_name(const std::string& name);

// The calling thread's logical name: its own name when it has one, "main" on the process's main
// thread, otherwise "unnamed".
std::string current_thread_name();

}  // namespace vesk
