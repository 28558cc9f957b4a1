/*
 * Decides from the CI variable, which must be exactly "true"; unset means false.
 */
#include "framework/testing/real_components.h"

#include <cstdlib>
#include <string_view>

namespace vesk_testing {

bool real_components_required() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace vesk_testing
