#include "framework/text/char_class.h"

#include <gtest/gtest.h>

TEST(CharClass, LettersDigitsAndNumbersOfEveryScript) {
  struct Case {
    char32_t c;
    bool letter_or_digit;
    bool alphabetic;
  } cases[] = {
      {U'a', true, true},       {U'Z', true, true},      {U'7', true, false},
      {U'_', false, false},     {U'-', false, false},    {U' ', false, false},
      {U'\u00A9', false, false},  // ©, just below the first non-ASCII letter
      {U'\u00AA', true, true},    // ª
      {U'\u00B2', true, false},   // superscript two, No
      {U'\u216B', true, true},    // Roman numeral twelve, Nl (and Alphabetic)
      {U'\u0663', true, false},   // Arabic-Indic digit three, Nd
      {U'\u4E2D', true, true},    // 中
      {U'\u00E9', true, true},    // é
      {U'\u0301', false, false},  // a combining acute is neither
      {U'\u00BF', false, false},  // ¿
      {U'\u3002', false, false},  // 。
      // Added in Unicode 16.0, which ICU 72 does not know.
      {U'\U000105C0', true, true},   // Todhri letter A
      {U'\U00010D40', true, false},  // Garay digit zero, Nd
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vesk_text::is_letter_or_digit(c.c), c.letter_or_digit) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(vesk_text::is_alphabetic(c.c), c.alphabetic) << std::hex << static_cast<unsigned>(c.c);
  }
}
