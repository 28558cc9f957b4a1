#pragma once
// Header fields are checked before a request is built: a value with CR, LF, NUL or another control
// character could split or end the request it goes into, so such a request fails before anything
// is sent. libcurl itself would pass the text on as given.
#include <optional>
#include <string>
#include <string_view>

namespace vesk_net {

// True for a non-empty HTTP token (RFC 9110 tchar).
bool is_valid_header_name(std::string_view name);

// True when `value` holds no control character (U+0000 to U+001F except horizontal tab, U+007F).
bool is_valid_header_value(std::string_view value);

// Why the header cannot be sent, or nothing. The value is never quoted: it may be a credential.
std::optional<std::string> header_problem(std::string_view name, std::string_view value);

}  // namespace vesk_net
