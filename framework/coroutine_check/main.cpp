// Exits 1 and lists every refused coroutine shape under the given source folder.
#include <fmt/format.h>

#include <cstdio>

#include "framework/coroutine_check/shape_scan.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: coroutine_shape_check <source folder>\n");
    // A usage error has its own exit code, so a calling script can tell it from 1, which means
    // that shapes were found.
    return 2;
  }
  const auto findings = vesk_coroutine_check::scan_tree(argv[1]);
  // Findings go to stderr as file, line and reason, with the file relative to the scanned folder.
  for (const auto& f : findings) {
    fmt::print(stderr, "{}:{}: {}; await into a named local first\n", f.file.string(), f.finding.line, f.finding.what);
  }
  if (!findings.empty()) {
    fmt::print(stderr, "{} coroutine shape(s) that g++ 12 miscompiles\n", findings.size());
    return 1;
  }
  return 0;
}
