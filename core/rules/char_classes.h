#pragma once
// Character classes and case mappings shared by the cleanup steps. Properties and case mappings
// come from ICU; the ASCII classes are spelled out because several rules test ASCII only.
#include <string>
#include <string_view>

#include "framework/text/char_class.h"

namespace murmel {

constexpr bool is_ascii_letter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
constexpr bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
constexpr bool is_ascii_alnum(char32_t c) { return is_ascii_letter(c) || is_ascii_digit(c); }

// An ASCII letter or digit, or a character at or above U+00AA that is alphabetic or numeric
// (general categories Nd, Nl, No): the framework's rule, which names in messages use too.
using vesk_text::is_letter_or_digit;

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// The Unicode Uppercase property.
bool is_upper_case(char32_t c);

// ！ ， ： ； ？ 、 。
constexpr bool is_full_width_punct(char32_t c) {
  return c == U'！' || c == U'，' || c == U'：' || c == U'；' || c == U'？' || c == U'、' ||
         c == U'。';
}

// . ! ? 。 ！ ？
constexpr bool is_sentence_end(char32_t c) {
  return c == U'.' || c == U'!' || c == U'?' || c == U'。' || c == U'！' || c == U'？';
}

// The characters of `text`; bytes that are not valid UTF-8 become U+FFFD.
std::u32string decode_utf8(std::string_view text);
std::string encode_utf8(std::u32string_view chars);

// Full lower-casing of a whole text (context-sensitive mappings such as final sigma apply).
std::string lower_case(std::string_view text);

// The full lower-case and upper-case mappings of one character on its own (U+0130 lowers to two
// characters, ß uppers to "SS").
std::u32string lower_char(char32_t c);
std::u32string upper_char(char32_t c);

}  // namespace murmel
