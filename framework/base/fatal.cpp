#include "framework/base/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/base/panic_hook.h"

namespace vesk {

void fatal(std::string_view message, std::source_location where) {
  const PanicReport report{
      std::string(where.file_name()) + ":" + std::to_string(where.line()) + ":" + std::to_string(where.column()),
      std::string(message)};
  // The hook replaces the plain report; its own output carries the message.
  if (!run_panic_hook(report)) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }
  std::abort();
}

}  // namespace vesk
