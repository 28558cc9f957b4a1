#pragma once
// Trimming Unicode white space (the White_Space property) at both ends of UTF-8 text.
#include <string_view>

namespace murmel {

bool is_unicode_white_space(char32_t c);

// `text` without leading and trailing white space; invalid UTF-8 is never trimmed into.
std::string_view trim_white_space(std::string_view text);

}  // namespace murmel
