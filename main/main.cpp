#include <cstdio>
#include <cstdlib>

#include "main/entry.h"

int main() {
  murmel_main::prepare_process();
  const int status = murmel_main::app_main();
  // The worker threads are detached and may still be running: end the process without running
  // static destructors underneath them.
  std::fflush(nullptr);
  std::_Exit(status);
}
