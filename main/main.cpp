#include "main/entry.h"

int main() {
  murmel_main::prepare_process();
  return murmel_main::app_main();
}
