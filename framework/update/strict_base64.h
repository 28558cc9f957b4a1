#pragma once
// Base64 as update signatures and keys use it: the standard alphabet (RFC 4648 section 4), "="
// padding required and canonical, nothing else inside the text, and the unused bits of the last
// character zero. Every text has exactly one accepted spelling, so a signature cannot be
// re-encoded into another accepted text.
#include <expected>
#include <string>
#include <string_view>

namespace vesk_update {

// The decoded bytes, or why the text is not canonical Base64 ("invalid character at offset 3",
// "invalid padding or trailing bits").
std::expected<std::string, std::string> decode_strict_base64(std::string_view text);

}  // namespace vesk_update
