/*
 * Counts units in one pass, with in_word telling whether a letter or digit continues a word
 * already counted.
 */
#include "core/rules/count_units.h"

#include "core/rules/char_classes.h"
#include "core/segment/cjk.h"
#include "framework/base/utf8.h"

namespace murmel {

std::uint64_t count_units(std::string_view text) {
  std::uint64_t units = 0;
  bool in_word = false;
  for (char32_t c : decode_utf8(text)) {
    if (is_cjk(c)) {
      ++units;
      in_word = false;
    } else if (is_letter_or_digit(c)) {
      if (!in_word) ++units;
      in_word = true;
    } else if (c != U'\'' && c != U'-') {
      // Apostrophes and hyphens do not get here, so "e-mail" is 1 unit while "3.14" is 2.
      in_word = false;
    }
  }
  return units;
}

}  // namespace murmel
