/*
 * Walks UTF-8 text by character to turn UTF-16 positions into byte offsets and back into text, so
 * each call costs time in proportion to the bytes it passes.
 */
#include "framework/platform/utf16_text.h"

#include <limits>

#include "framework/base/utf8.h"

namespace vesk_platform {

std::int64_t utf16_length(std::string_view text) {
  std::int64_t n = 0;
  for (unsigned char b : text) {
    // Continuation bytes match neither branch; a four-byte lead counts two for its surrogate pair.
    if (b < 0x80 || (b >= 0xC0 && b <= 0xEF)) {
      n += 1;
    } else if (b >= 0xF0) {
      n += 2;
    }
  }
  return n;
}

std::size_t utf16_prefix_bytes(std::string_view text, std::int64_t units) {
  std::size_t pos = 0;
  std::int64_t seen = 0;
  while (pos < text.size() && seen < units) {
    const char32_t c = vesk::next_char(text, pos);
    seen += c >= 0x10000 ? 2 : 1;
  }
  return pos;
}

std::string utf16_slice(std::string_view text, std::int64_t location, std::int64_t length) {
  if (location < 0) location = 0;
  if (length <= 0) return {};
  // Saturates where the sum would overflow, so a huge length reads to the end of the text.
  const std::int64_t end = length > std::numeric_limits<std::int64_t>::max() - location
                               ? std::numeric_limits<std::int64_t>::max()
                               : location + length;
  const std::size_t begin = utf16_prefix_bytes(text, location);
  const std::size_t stop = utf16_prefix_bytes(text, end);
  return std::string(text.substr(begin, stop - begin));
}

std::string last_chars(std::string_view text, std::size_t n) {
  std::size_t begin = text.size();
  for (std::size_t kept = 0; begin > 0 && kept < n;) {
    --begin;
    // Continuation bytes (10xxxxxx) are stepped over uncounted, so the cut falls on a lead byte.
    if ((static_cast<unsigned char>(text[begin]) & 0xC0) != 0x80) ++kept;
  }
  return std::string(text.substr(begin));
}

}  // namespace vesk_platform
