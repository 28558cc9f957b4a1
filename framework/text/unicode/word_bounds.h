#pragma once
// Word bounds (UAX #29 word boundaries of Unicode 16.0) over one text, as the editor's word
// commands read them one line at a time.
#include <string_view>
#include <vector>

namespace vesk_text {

// The pieces of valid UTF-8 `text` between consecutive word boundaries, in order: words, runs of
// spaces and single punctuation marks alike. The empty text has none.
std::vector<std::string_view> word_bounds(std::string_view text);

// True when a piece from `word_bounds` counts as a word for the editor: it holds a letter or digit
// (Alphabetic or numeric), an underscore or an apostrophe.
bool is_word_piece(std::string_view piece);

}  // namespace vesk_text
