#pragma once
// UTF-8 helpers. "Characters" are Unicode scalar values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vesk {

// `bytes` as valid UTF-8: every maximal invalid subsequence becomes U+FFFD (the WHATWG/Unicode
// "maximal subpart" rule, the same as most decoders).
std::string utf8_lossy(std::string_view bytes);

// True when `text` is well-formed UTF-8 (no surrogates, no overlongs, at most U+10FFFF).
bool is_valid_utf8(std::string_view text);

// The number of characters of valid UTF-8 `text`.
std::size_t char_count(std::string_view text);

// The first `n` characters of valid UTF-8 `text` (all of it when it is shorter).
std::string truncate_chars(std::string_view text, std::size_t n);

// The longest prefix of valid UTF-8 `text` that fits in `max_bytes` without cutting a character.
std::string truncate_utf8_bytes(std::string_view text, std::size_t max_bytes);

// Decodes the character at `pos` of valid UTF-8 `text` and advances `pos` past it.
char32_t next_char(std::string_view text, std::size_t& pos);

// Appends `c` (a scalar value) to `out` as UTF-8.
void append_utf8(std::string& out, char32_t c);

}  // namespace vesk
