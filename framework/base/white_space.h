#pragma once
// Unicode white space (the White_Space property) and trimming it from UTF-8 text.
#include <string_view>

namespace vesk {

// True for the 25 characters with the White_Space property.
bool is_white_space(char32_t c);

// `text` without leading and trailing white space. Bytes that are not well-formed UTF-8 are never
// trimmed, and trimming never cuts into them.
std::string_view trim_white_space(std::string_view text);

}  // namespace vesk
