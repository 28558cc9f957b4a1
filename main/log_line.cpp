/*
 * Sends the line and its newline to standard error in one write, then flushes.
 */
#include "main/log_line.h"

#include <cstdio>
#include <string>

namespace murmel_main {

void log_to_stderr(std::string_view line) {
  std::string text(line);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace murmel_main
