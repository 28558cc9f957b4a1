#pragma once
// UTF-8 helpers. "Characters" are Unicode scalar values.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// `bytes` as valid UTF-8: every maximal invalid subsequence becomes U+FFFD (the WHATWG/Unicode
// "maximal subpart" rule, the same as most decoders).
std::string utf8_lossy(std::string_view bytes);

// True when `text` is well-formed UTF-8 (no surrogates, no overlongs, at most U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Where well-formed UTF-8 first stops, by the rule `utf8_lossy` replaces by.
struct Utf8Error {
  std::size_t index = 0;  // the first byte of the bad sequence
  // The length of its maximal invalid subpart; nothing when the text ends inside a sequence that
  // more bytes could still complete.
  std::optional<std::size_t> length;
  bool operator==(const Utf8Error&) const = default;
};

// The first invalid sequence of `bytes`, or nothing when they are well-formed UTF-8.
std::optional<Utf8Error> first_invalid_utf8(std::string_view bytes);

// "invalid utf-8 sequence of <length> bytes from index <index>", or for a text that ends early
// "incomplete utf-8 byte sequence from index <index>".
std::string to_string(const Utf8Error& error);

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
