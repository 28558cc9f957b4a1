#pragma once
// The program's stop for misuse and broken invariants: a programming error, never a user's.
#include <string_view>

namespace vesk {

// Writes `message` and a line break to standard error, then aborts the process.
[[noreturn]] void fatal(std::string_view message);

}  // namespace vesk
