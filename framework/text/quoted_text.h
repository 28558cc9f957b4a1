#pragma once
// The quoted text form of a string that node signatures and the element tree hash are built from:
// equal strings give equal text, and the text shows every character a reader could not see.
#include <string>
#include <string_view>

namespace vesk_text {

// Appends `"`, the characters of `text` and `"`: a quote or a backslash gets a backslash before it;
// tab, CR, LF and NUL are written \t, \r, \n and \0; any other character outside the printable set,
// and a combining mark at the very start (it would otherwise join the opening quote), as \u{hex}.
// Bytes that are not valid UTF-8 are read as U+FFFD, so the result is always valid UTF-8.
void append_quoted(std::string& out, std::string_view text);

// append_quoted into a new string.
std::string quoted_text(std::string_view text);

// The printable set, fixed once by general category: everything except the controls (Cc), format
// characters (Cf), surrogates (Cs), private use (Co), unassigned code points (Cn), the line and
// paragraph separators (Zl, Zp) and the space separators (Zs) other than U+0020.
bool is_printable_for_text_form(char32_t c);

}  // namespace vesk_text
