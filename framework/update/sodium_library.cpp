#include "framework/update/sodium_library.h"

#include <sodium.h>

#include "framework/base/fatal.h"

namespace vesk_update {

void ensure_sodium() {
  // A function-local static runs once even when threads race to it.
  static const bool ready = [] {
    if (sodium_init() < 0) vesk::fatal("vesk_update: libsodium could not be initialised; nothing can be verified");
    return true;
  }();
  (void)ready;
}

}  // namespace vesk_update
