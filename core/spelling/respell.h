#pragma once
// English spelling variants: one word at a time, keeping the word's capitals.
#include <string>
#include <string_view>

#include "core/settings/languages.h"

namespace murmel {

// `word` in the other spelling when it is one of SPELLING_PAIRS (compared on its ASCII lower-case
// form): for Gb an American form becomes British, for Us a British form becomes American. An
// all-capital word of two or more letters gives an all-capital result, a word with a capital
// first letter a capitalised one, anything else the lower-case form. Other words, and any word
// with spelling None, come back unchanged.
std::string respell_word(std::string_view word, EnglishSpelling spelling);

// Every maximal run of ASCII letters of `text` through respell_word; everything else (digits,
// apostrophes, hyphens, non-ASCII letters) is copied and ends a word.
std::string respell_text(std::string_view text, EnglishSpelling spelling);

}  // namespace murmel
