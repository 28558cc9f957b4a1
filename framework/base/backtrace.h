#pragma once
// The calling thread's stack as text, for fatal-error reports.
#include <string>

namespace vesk {

// One frame a line, innermost first: "  #<n> <symbol or address>". Symbols are resolved where the
// binary exports them; a frame without one shows its address. Never empty: a stack that cannot be
// read gives "  (no backtrace available)".
std::string render_backtrace();

}  // namespace vesk
