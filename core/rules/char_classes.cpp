/*
 * Classifies characters, maps their case and converts between UTF-8 and code points, with a short
 * path for ASCII and ICU for the rest. decode_utf8 repairs invalid input before it reads it, and
 * encode_utf8 is the way back to bytes. The one-character mappings return strings, because one
 * character may become several.
 */
#include "core/rules/char_classes.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include "framework/base/utf8.h"

namespace murmel {

bool is_white_space(char32_t c) {
  // The range from tab to carriage return also holds line feed, vertical tab and form feed; with
  // the space these are all the ASCII characters that have the White_Space property.
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_upper_case(char32_t c) {
  if (c < 0x80) return c >= U'A' && c <= U'Z';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

std::u32string decode_utf8(std::string_view text) {
  std::string repaired;
  if (!vesk::is_valid_utf8(text)) {
    repaired = vesk::utf8_lossy(text);
    // From here `text` views `repaired`, which therefore has to be declared outside this block and
    // outlive the decoding.
    text = repaired;
  }
  // The text is valid UTF-8 here, so each lead byte says how many continuation bytes follow.
  std::u32string out;
  // Each character takes at least one byte, so the byte count is an upper bound, and the returned
  // n cuts the string to its real length: "é" gets room for 2 and keeps 1.
  out.resize_and_overwrite(text.size(), [text](char32_t* to, std::size_t) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    std::size_t n = 0;
    while (p < end) {
      const unsigned b0 = *p;
      if (b0 < 0x80) {
        to[n++] = b0;
        ++p;
      } else if (b0 < 0xE0) {
        // Example: the bytes C3 A9 give 0x03 << 6 | 0x29 = 0xE9, which is é.
        to[n++] = (b0 & 0x1F) << 6 | (p[1] & 0x3F);
        p += 2;
      } else if (b0 < 0xF0) {
        to[n++] = (b0 & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        p += 3;
      } else {
        to[n++] = (b0 & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
        p += 4;
      }
    }
    return n;
  });
  return out;
}

std::string encode_utf8(std::u32string_view chars) {
  // The bytes of vesk::append_utf8 for each character, written into a buffer sized once.
  std::size_t size = 0;
  // These limits must agree with the branches below; a smaller sum would let the writes run past
  // the buffer.
  for (char32_t c : chars) size += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  std::string out;
  // The operation returns the length itself: g++ 12's library passes the capacity as its
  // second argument, not the length asked for.
  out.resize_and_overwrite(size, [chars, size](char* to, std::size_t) {
    auto put = [&to](std::uint32_t b) { *to++ = static_cast<char>(b); };
    for (char32_t c : chars) {
      if (c < 0x80) {
        put(c);
      } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
      } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
      }
    }
    return size;
  });
  return out;
}

std::string lower_case(std::string_view text) {
  bool ascii = true;
  // ASCII text has no context-sensitive mappings, so it can be lowered byte by byte without a
  // round trip through UTF-16.
  for (char b : text) ascii = ascii && static_cast<unsigned char>(b) < 0x80;
  if (ascii) {
    std::string out(text);
    for (char& b : out) {
      if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    }
    return out;
  }
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps the result independent of the user's language; Turkish rules, for
  // example, would turn "I" into a dotless ı.
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

namespace {

enum class Mapping { lower, upper };

// Works in UTF-16, as ICU's string mappers do: the character becomes one or two units, is mapped,
// and the result is read back by code points, so ß upper-cased returns two characters. If a step
// fails, the character comes back unchanged.
std::u32string map_char(char32_t c, Mapping mapping) {
  UChar src[2];
  int32_t src_len = 0;
  UBool error = false;
  U16_APPEND(src, src_len, 2, static_cast<UChar32>(c), error);
  if (error) return std::u32string(1, c);
  UChar dest[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t len = mapping == Mapping::lower
                          ? u_strToLower(dest, 8, src, src_len, "", &status)
                          : u_strToUpper(dest, 8, src, src_len, "", &status);
  // A mapping longer than `dest` ends here too, since ICU reports an overflow as a failure.
  if (U_FAILURE(status)) return std::u32string(1, c);
  std::u32string out;
  for (int32_t i = 0; i < len;) {
    UChar32 cp;
    // Moves i on by one or two units, which is why the loop header has no increment.
    U16_NEXT(dest, i, len, cp);
    out.push_back(static_cast<char32_t>(cp));
  }
  return out;
}

}  // namespace

std::u32string lower_char(char32_t c) {
  if (c < 0x80) return std::u32string(1, c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c);
  // Most characters (all of Han, kana and Hangul) have no lower-case mapping; skip the mapper.
  if (!u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CHANGES_WHEN_LOWERCASED)) {
    return std::u32string(1, c);
  }
  return map_char(c, Mapping::lower);
}

std::u32string upper_char(char32_t c) {
  if (c < 0x80) return std::u32string(1, c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c);
  if (!u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CHANGES_WHEN_UPPERCASED)) {
    return std::u32string(1, c);
  }
  return map_char(c, Mapping::upper);
}

}  // namespace murmel
