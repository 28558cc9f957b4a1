#pragma once
// Starting a program without a shell and without waiting for it, so that a slow or lingering
// child never holds up the caller, yet never stays behind as a zombie.
#include <sys/types.h>

#include <expected>
#include <functional>
#include <span>
#include <string>

namespace vesk_platform {

// Called with the child's id once it has ended and been reaped (on the reaping thread).
using ReapedHook = std::function<void(pid_t)>;

// Starts `program`, looked up on PATH, with `arguments` as its argv after the program name, the
// standard streams and the environment inherited; no signal blocked and SIGPIPE at its default,
// whatever the calling thread blocks or the caller ignores. A background thread reaps the child when it
// ends. The error is the errno value of a start that failed (a missing program is ENOENT).
std::expected<pid_t, int> start_detached(const std::string& program, std::span<const std::string> arguments,
                                         ReapedHook on_reaped = {});

}  // namespace vesk_platform
