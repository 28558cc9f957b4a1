#pragma once
// What a node's text properties do to its text before it is wrapped: letter case, and the
// collapsing of white space.
#include <string>
#include <string_view>

#include "framework/ui/style/enums.h"

namespace vesk_ui {

// `Upper` and `Lower`: the full case mappings of the root locale (lower case with the final-sigma
// rule). `Capitalize`: a letter or digit at a word start takes its full upper-case mapping; a word
// starts at the text's start and after white space only, so the letter after an opening quote or
// bracket at a word start keeps its case.
std::string apply_text_case(std::string_view text, TextCase text_case);

// The words of `text` joined by single spaces: leading and trailing white space goes, and every
// run of it, line feeds included, becomes one space.
std::string collapse_white_space(std::string_view text);

}  // namespace vesk_ui
