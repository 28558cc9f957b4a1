#pragma once
// Character classes shared by the segment joiner and the cleanup rules.

namespace murmel {

// Han ideographs: the unified blocks (with extension A and B to G), and the compatibility block.
constexpr bool is_han(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0x20000 && c <= 0x3134F);
}

// Text written without spaces between words: Han, kana (hiragana and katakana) and Hangul syllables.
constexpr bool is_cjk(char32_t c) {
  return is_han(c) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0xAC00 && c <= 0xD7AF);
}

}  // namespace murmel
