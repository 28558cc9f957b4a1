/*
 * Captures at most 64 frames of the calling thread and formats them one per line.
 */
#include "framework/base/backtrace.h"

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace vesk {

std::string render_backtrace() {
  constexpr int kMaxFrames = 64;
  void* frames[kMaxFrames];
  const int count = ::backtrace(frames, kMaxFrames);
  if (count <= 0) return "  (no backtrace available)";
  // The strings live in the same malloc'd block as the pointer array, so one free releases both;
  // if it is null, the loop prints raw addresses.
  std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count), &std::free);
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += '\n';
    text += "  #" + std::to_string(i) + " ";
    if (symbols) {
      text += symbols.get()[i];
    } else {
      char address[32];
      std::snprintf(address, sizeof address, "%p", frames[i]);
      text += address;
    }
  }
  return text;
}

}  // namespace vesk
