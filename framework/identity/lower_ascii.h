#pragma once
// Identity domains and typed-id prefixes are spelled in lower-case ASCII letters, whatever the
// locale's idea of a lower-case letter is.

namespace vesk_identity {

constexpr bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace vesk_identity
