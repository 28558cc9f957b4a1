/*
 * Copies the start-up variables out of the process environment; an unset one becomes nullopt, one
 * set to nothing an empty string.
 */
#include "main/environment.h"

#include <cstdlib>

namespace murmel_main {
namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

Environment Environment::from_process() {
  // Positional: the order must match the fields of Environment.
  return Environment{variable("HOME"), variable("XDG_DATA_HOME"), variable("LANG"), variable("TMPDIR"),
                     variable("XDG_STATE_HOME"), variable("DISPLAY")};
}

}  // namespace murmel_main
