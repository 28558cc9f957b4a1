#pragma once
// The user's Chinese script and English spelling, applied to a whole transcript or model answer.
#include <string>
#include <string_view>

#include "core/settings/languages.h"
#include "core/spelling/chinese_script.h"

namespace murmel {

// First the Chinese script: the whole text goes to the converter for `variant`, but only when
// it holds a Han character (kana, Hangul and Latin text never reach it). Then the English
// spelling, word by word (respell_text). None skips the respective step.
std::string convert_script_and_spelling(std::string_view text, ChineseVariant variant, EnglishSpelling spelling);

// The same with a given converter in place of the process-wide one.
std::string convert_script_and_spelling(std::string_view text, ChineseVariant variant, EnglishSpelling spelling,
                                        const ChineseConverter& converter);

// Whether valid UTF-8 `text` holds at least one Han character.
bool contains_han(std::string_view text);

}  // namespace murmel
