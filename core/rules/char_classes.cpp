#include "core/rules/char_classes.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include "framework/base/utf8.h"

namespace murmel {

bool is_white_space(char32_t c) {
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
    text = repaired;
  }
  std::u32string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(vesk::next_char(text, pos));
  return out;
}

std::string encode_utf8(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) vesk::append_utf8(out, c);
  return out;
}

std::string lower_case(std::string_view text) {
  bool ascii = true;
  for (char b : text) ascii = ascii && static_cast<unsigned char>(b) < 0x80;
  if (ascii) {
    std::string out(text);
    for (char& b : out) {
      if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    }
    return out;
  }
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

namespace {

enum class Mapping { lower, upper };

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
  if (U_FAILURE(status)) return std::u32string(1, c);
  std::u32string out;
  for (int32_t i = 0; i < len;) {
    UChar32 cp;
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
