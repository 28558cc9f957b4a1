#pragma once
// Splitting texts into the tokens that learning compares, and joining tokens back into phrases.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace murmel {

// Words (runs of letters and digits, with inner apostrophes, hyphens and full stops) and single
// CJK characters, in text order. Trailing apostrophes, hyphens and full stops are dropped, so
// "It's a well-known fact." gives It's, a, well-known, fact. Invalid UTF-8 is read as U+FFFD.
std::vector<std::string> tokenize_for_learning(std::string_view text);

// The tokens in order, each trimmed of white space, empty ones skipped, with one space between
// two pieces except after a CJK character or one of ，。！？、, or before a CJK character:
// new + york gives "new york", 我 + 們 gives "我們".
std::string join_phrase(std::span<const std::string> tokens);

}  // namespace murmel
