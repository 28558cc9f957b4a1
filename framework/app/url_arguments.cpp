/*
 * Filters a program's argument list down to its URL-like entries: each argument must be valid
 * UTF-8 and have an ASCII scheme before its first separator, and those that pass are copied in
 * order.
 */
#include "framework/app/url_arguments.h"

#include <string_view>

#include "framework/base/utf8.h"

namespace vesk_app {
namespace {

bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}

bool is_url_like(std::string_view argument) {
  const std::size_t separator = argument.find("://");
  // Position 0 means an empty scheme, as in "://x".
  if (separator == std::string_view::npos || separator == 0) return false;
  for (const char c : argument.substr(0, separator)) {
    if (!is_scheme_char(c)) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> url_arguments(int argc, const char* const argv[]) {
  std::vector<std::string> kept;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (vesk::is_valid_utf8(argument) && is_url_like(argument)) kept.emplace_back(argument);
  }
  return kept;
}

}  // namespace vesk_app
