#pragma once
// The program's stop for misuse and broken invariants: a programming error, never a user's.
#include <source_location>
#include <string_view>

namespace vesk {

// Hands the message and the caller's source location to the panic hook (panic_hook.h) when one is
// installed, which then reports it; otherwise writes `message` and a line break to standard error.
// Then aborts the process.
[[noreturn]] void fatal(std::string_view message, std::source_location where = std::source_location::current());

}  // namespace vesk
