/*
 * Serves a path fixed when this source is compiled, as one shared string.
 */
#include "framework/testing/source_dir.h"

namespace vesk_testing {

const std::string& source_dir() {
  static const std::string dir = MURMEL_TESTING_SOURCE_DIR;
  return dir;
}

}  // namespace vesk_testing
