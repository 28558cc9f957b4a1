#pragma once
// Checks on header fields before they go into a request (HTTP or a WebSocket upgrade). A value
// holding CR, LF, NUL or any other control character could split or end the request it is put
// into, so such a request fails before anything is sent; the HTTP libraries would pass the text on
// as given. In a received value they (tab apart) are replaced instead.
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// True for a non-empty HTTP token (RFC 9110 tchar).
bool is_valid_header_name(std::string_view name);

// True when `value` has no control character (U+0000 to U+001F, U+007F).
bool is_valid_header_value(std::string_view value);

// A received field value with each control character other than horizontal tab replaced by a
// space, as RFC 9110 (5.5) lets a recipient do: no caller sees a byte that could break a line or
// a header it passes the value on in.
void blank_control_characters(std::string& value);

// A byte that blank_control_characters replaces.
constexpr bool is_blanked_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && byte != '\t') || byte == 0x7f;
}

// Why the header cannot be sent, or nothing when it can. The value itself is never part of the
// text: it may be a credential.
std::optional<std::string> header_problem(std::string_view name, std::string_view value);

}  // namespace vesk
