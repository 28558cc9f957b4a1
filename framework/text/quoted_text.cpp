/*
 * Builds the quoted form by appending to the caller's string, so what it already holds is kept.
 * The text is made valid UTF-8, decoded one character at a time, and each character is written as
 * a short escape, as itself or as a hex escape.
 */
#include "framework/text/quoted_text.h"

#include <unicode/uchar.h>

#include "framework/base/utf8.h"

namespace vesk_text {
namespace {

void append_hex_escape(std::string& out, char32_t c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  char digits[8];
  int n = 0;
  do {
    digits[n++] = kDigits[c & 0xF];
    c >>= 4;
  } while (c != 0);
  out += "\\u{";
  while (n > 0) out.push_back(digits[--n]);
  out.push_back('}');
}

bool is_combining_mark_category(char32_t c) {
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}

// The quote and the backslash must be caught before the ASCII range below, which would write them
// bare.
void append_char(std::string& out, char32_t c, bool first) {
  switch (c) {
    case U'"': out += "\\\""; return;
    case U'\\': out += "\\\\"; return;
    case U'\t': out += "\\t"; return;
    case U'\r': out += "\\r"; return;
    case U'\n': out += "\\n"; return;
    case U'\0': out += "\\0"; return;
    default: break;
  }
  if (c >= 0x20 && c < 0x7F) {
    out.push_back(static_cast<char>(c));
  } else if (!is_printable_for_text_form(c) || (first && is_combining_mark_category(c))) {
    append_hex_escape(out, c);
  } else {
    vesk::append_utf8(out, c);
  }
}

}  // namespace

// The ASCII test has to come first: U+0020 is itself a space separator, which the mask hides.
bool is_printable_for_text_form(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return true;
  const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  constexpr auto kHidden = U_GC_CC_MASK | U_GC_CF_MASK | U_GC_CS_MASK | U_GC_CO_MASK | U_GC_CN_MASK |
                           U_GC_ZL_MASK | U_GC_ZP_MASK | U_GC_ZS_MASK;
  return (mask & kHidden) == 0;
}

void append_quoted(std::string& out, std::string_view text) {
  // Valid UTF-8 is the rule; anything else is made valid first so a stray byte can never run the
  // decoder past the end or write bytes that are not UTF-8 into a signature.
  std::string repaired;
  if (!vesk::is_valid_utf8(text)) {
    // `text` becomes a view into `repaired`, which is declared outside this block so that it
    // outlives the loop.
    repaired = vesk::utf8_lossy(text);
    text = repaired;
  }
  out.push_back('"');
  std::size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    append_char(out, vesk::next_char(text, pos), first);
    first = false;
  }
  out.push_back('"');
}

std::string quoted_text(std::string_view text) {
  std::string out;
  append_quoted(out, text);
  return out;
}

}  // namespace vesk_text
