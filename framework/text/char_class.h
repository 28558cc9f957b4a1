#pragma once
// Character classes that several layers share, so that one rule decides what a "word character"
// is for the cleanup rules, for names in messages and for the editor's words alike. Properties
// come from the Unicode 16.0 tables of the text module (unicode/tables.cpp).

namespace vesk_text {

// An ASCII letter or digit, or a character at or above U+00AA that is Unicode Alphabetic or
// numeric (general categories Nd, Nl, No). Nothing between U+0080 and U+00A9 qualifies.
bool is_letter_or_digit(char32_t c);

// An ASCII letter, or a non-ASCII character with the Unicode Alphabetic property.
bool is_alphabetic(char32_t c);

}  // namespace vesk_text
