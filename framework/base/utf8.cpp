/*
 * Checks, repairs, counts, cuts and encodes UTF-8 text. Repair and error search step through the
 * input with the same private scanner, which gives either the length of a good sequence or the
 * size of the bad part, so both agree on where text is invalid. Counting, cutting and decoding do
 * not validate: they look at lead and continuation bits alone and rely on well-formed input.
 */
#include "framework/base/utf8.h"

#include <fmt/format.h>

namespace vesk {
namespace {

// Length of the valid sequence that starts at `i`, or 0 with `bad` set to the length of the
// maximal invalid subpart to replace and `truncated` set when the text ended inside a sequence
// that was valid so far.
std::size_t sequence_length(std::string_view s, std::size_t i, std::size_t& bad, bool& truncated) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  bad = 1;
  truncated = false;
  if (b0 < 0x80) return 1;
  std::size_t need;
  // Range for the second byte alone; later bytes take the full 80 to BF. Narrowing it per lead
  // byte rejects overlong forms and values past U+10FFFF: E0 80 fails on its second byte, so `bad`
  // stays 1.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 are left out because they could only encode values below 0x80, which fit in one
  // byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) {
      truncated = true;
      return 0;
    }
    const auto b = static_cast<unsigned char>(s[i + k]);
    const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) return 0;
    // Grows only after a byte is accepted. For E2 82 41 it ends at 2, so the 41 is not swallowed
    // and gets scanned as a character of its own.
    bad = k + 1;
  }
  return need + 1;
}

std::size_t sequence_length(std::string_view s, std::size_t i, std::size_t& bad) {
  bool truncated;
  return sequence_length(s, i, bad, truncated);
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t bad;
    const std::size_t len = sequence_length(bytes, i, bad);
    if (len) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      // `bad` is at least 1, so the loop advances on every kind of bad input.
      i += bad;
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view text) { return !first_invalid_utf8(text); }

std::optional<Utf8Error> first_invalid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t bad;
    bool truncated;
    const std::size_t len = sequence_length(bytes, i, bad, truncated);
    if (!len) return Utf8Error{i, truncated ? std::nullopt : std::optional<std::size_t>(bad)};
    i += len;
  }
  return std::nullopt;
}

std::string to_string(const Utf8Error& error) {
  if (!error.length) return fmt::format("incomplete utf-8 byte sequence from index {}", error.index);
  return fmt::format("invalid utf-8 sequence of {} bytes from index {}", *error.length, error.index);
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  // Counts the bytes that are not of the form 10xxxxxx, one per character.
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string truncate_chars(std::string_view text, std::size_t n) {
  std::size_t pos = 0, count = 0;
  while (pos < text.size() && count < n) {
    next_char(text, pos);
    ++count;
  }
  return std::string(text.substr(0, pos));
}

std::string truncate_utf8_bytes(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  // `text[end]` is the first byte cut off, and a continuation byte there means the cut splits a
  // character. With "a" followed by E2 82 AC and a limit of 3, `end` steps back from 3 to 1 and
  // leaves "a".
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

char32_t next_char(std::string_view text, std::size_t& pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : 1;
  // The shifted mask keeps the payload bits of the lead byte: 1F, 0F or 07 for one, two or three
  // continuation bytes.
  char32_t c = b0 & (0x3F >> extra);
  ++pos;
  for (int k = 0; k < extra && pos < text.size(); ++k, ++pos) {
    c = (c << 6) | (static_cast<unsigned char>(text[pos]) & 0x3F);
  }
  return c;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace vesk
