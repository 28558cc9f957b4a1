/*
 * Settles ASCII characters first and asks the Unicode property functions only about the rest, so
 * ASCII text never reaches those functions.
 */
#include "framework/text/char_class.h"

#include "framework/text/unicode/properties.h"

namespace vesk_text {

bool is_letter_or_digit(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c) || (c >= U'0' && c <= U'9');
  if (c < 0xAA) return false;
  return has_alphabetic_property(c) || is_numeric(c);
}

bool is_alphabetic(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c);
  return has_alphabetic_property(c);
}

}  // namespace vesk_text
