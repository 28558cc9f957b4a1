#pragma once
// UTF-8 text measured the way accessibility interfaces measure it: in UTF-16 units.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vesk_platform {

// The UTF-16 length of valid UTF-8 `text`.
std::int64_t utf16_length(std::string_view text);

// The bytes of the characters of valid UTF-8 `text` that start before UTF-16 position `units`:
// a position inside a surrogate pair counts as after the pair. Clamped to the text.
std::size_t utf16_prefix_bytes(std::string_view text, std::int64_t units);

// The text of UTF-16 units [location, location + length) of `text`, clamped to it, with the
// surrogate-pair rule of utf16_prefix_bytes at both ends.
std::string utf16_slice(std::string_view text, std::int64_t location, std::int64_t length);

// The last `n` characters of valid UTF-8 `text` (all of it when it is shorter).
std::string last_chars(std::string_view text, std::size_t n);

}  // namespace vesk_platform
