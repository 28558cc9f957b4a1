#include "framework/base/white_space.h"

#include <cstddef>

#include "framework/base/utf8.h"

namespace vesk {
namespace {

// Length in bytes of the well-formed UTF-8 sequence that starts at `pos`, 0 when there is none.
std::size_t valid_sequence_length(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  const std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || pos + n > text.size() || !is_valid_utf8(text.substr(pos, n))) return 0;
  return n;
}

bool white_space_at(std::string_view text, std::size_t pos, std::size_t length) {
  std::size_t p = pos;
  return valid_sequence_length(text, pos) == length && is_white_space(next_char(text, p));
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t n = valid_sequence_length(text, begin);
    if (n == 0 || !white_space_at(text, begin, n)) break;
    begin += n;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back over continuation bytes (at most three) to the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    if (!white_space_at(text, start, end - start)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace vesk
