#include "framework/base/diagnostics.h"

#include <unistd.h>

#include <atomic>
#include <string>

#include "framework/base/file_io.h"

namespace vesk {
namespace {

std::atomic<DiagnosticLog> g_log{nullptr};

}  // namespace

void diagnostic(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::string one(line);
  for (char& c : one) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  // One write, so that lines of other threads never land inside it.
  (void)write_all(STDERR_FILENO, one + "\n");
  if (const DiagnosticLog log = g_log.load(std::memory_order_acquire)) log(one);
}

void set_diagnostic_log(DiagnosticLog log) { g_log.store(log, std::memory_order_release); }

}  // namespace vesk
