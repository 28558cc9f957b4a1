#include "core/speech/white_space.h"

#include <cstddef>

#include "framework/base/utf8.h"

namespace murmel {

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

namespace {

// The length of the UTF-8 sequence that its lead byte announces, or 0 for a byte that cannot start one.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The character at `pos` when it is well-formed, with its length.
bool char_at(std::string_view text, std::size_t pos, char32_t& c, std::size_t& len) {
  len = sequence_length(static_cast<unsigned char>(text[pos]));
  if (len == 0 || pos + len > text.size() || !vesk::is_valid_utf8(text.substr(pos, len))) return false;
  std::size_t p = pos;
  c = vesk::next_char(text, p);
  return true;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    char32_t c;
    std::size_t len;
    if (!char_at(text, begin, c, len) || !is_unicode_white_space(c)) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    char32_t c;
    std::size_t len;
    if (!char_at(text, start, c, len) || start + len != end || !is_unicode_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace murmel
