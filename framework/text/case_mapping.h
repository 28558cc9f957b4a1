#pragma once
// Full Unicode case mappings of UTF-8 text (SpecialCasing included, so "ß" upper-cases to "SS"),
// in the root locale: no language's own rules, and lower case applies the final-sigma rule, so a
// word-final capital sigma becomes "ς". ICU answers these; its 15.0 case data is all they need.
#include <string>
#include <string_view>

namespace vesk_text {

std::string upper_case(std::string_view text);
std::string lower_case(std::string_view text);

// Appends the full upper-case mapping of `c` (one to three characters) to `out`.
void append_upper_case(std::string& out, char32_t c);

}  // namespace vesk_text
