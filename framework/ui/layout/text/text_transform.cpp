/*
 * Rewrites a text into a new string in one pass over its characters, for capitalizing and for
 * collapsing white space; whole-text upper and lower case go to the case mapping module.
 */
#include "framework/ui/layout/text/text_transform.h"

#include "framework/base/utf8.h"
#include "framework/base/white_space.h"
#include "framework/text/case_mapping.h"
#include "framework/text/char_class.h"

namespace vesk_ui {
namespace {

std::string capitalized(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool word_start = true;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = vesk::next_char(text, pos);
    if (word_start && vesk_text::is_letter_or_digit(c)) {
      vesk_text::append_upper_case(out, c);
    } else {
      out.append(text.substr(start, pos - start));
    }
    // Any character that is not white space ends the word start, changed or not: "(hi wORLD"
    // becomes "(hi WORLD".
    word_start = vesk::is_white_space(c);
  }
  return out;
}

}  // namespace

std::string apply_text_case(std::string_view text, TextCase text_case) {
  switch (text_case) {
    case TextCase::Upper:
      return vesk_text::upper_case(text);
    case TextCase::Lower:
      return vesk_text::lower_case(text);
    case TextCase::Capitalize:
      return capitalized(text);
  }
  // Reached only by a value outside the enumerators; the text is then returned unchanged.
  return std::string(text);
}

std::string collapse_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t word_start = 0;
  const auto end_word = [&](std::size_t end) {
    // An empty word comes from leading, trailing or repeated white space; skipping it keeps extra
    // spaces out, so " a \n b " gives "a b".
    if (end == word_start) return;
    if (!out.empty()) out.push_back(' ');
    out.append(text.substr(word_start, end - word_start));
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    if (vesk::is_white_space(vesk::next_char(text, pos))) {
      end_word(start);
      word_start = pos;
    }
  }
  // The last word has no white space after it to end it.
  end_word(text.size());
  return out;
}

}  // namespace vesk_ui
