/*
 * Decides whether a header name and value may be sent, and blanks control characters in text
 * already received. `header_problem` runs the two validity checks and turns the first failure into
 * a message, while `blank_control_characters` edits its string in place and cannot fail.
 */
#include "framework/base/header_check.h"

#include <fmt/format.h>

namespace vesk {

bool is_valid_header_name(std::string_view name) {
  if (name.empty()) return false;
  for (const unsigned char c : name) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// Tab is refused here although `blank_control_characters` keeps it; an empty value and bytes from
// 0x80 up pass.
bool is_valid_header_value(std::string_view value) {
  for (const unsigned char c : value) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

void blank_control_characters(std::string& value) {
  for (char& c : value) {
    if (is_blanked_control(c)) c = ' ';
  }
}

// The name goes first because the value's message quotes it, by then known to be a plain token.
std::optional<std::string> header_problem(std::string_view name, std::string_view value) {
  if (!is_valid_header_name(name)) {
    return fmt::format("invalid header name `{}`; use letters, digits and !#$%&'*+-.^_`|~ only",
                       is_valid_header_value(name) ? name : std::string_view("<with control characters>"));
  }
  if (!is_valid_header_value(value)) {
    return fmt::format("the value of header `{}` holds a control character; remove CR, LF, NUL and other control "
                       "characters",
                       name);
  }
  return std::nullopt;
}

}  // namespace vesk
