/*
 * Splits text for learning in one pass over its characters, collecting the current word in a
 * buffer that finish_word trims, stores and empties at each break. Joining is left to join_spaced.
 */
#include "core/learn/tokenize.h"

#include "core/rules/char_classes.h"
#include "core/segment/cjk.h"
#include "core/segment/join.h"
#include "framework/base/utf8.h"

namespace murmel {

namespace {

// Kept inside a word, but never at its start or end.
constexpr bool is_word_joiner(char32_t c) { return c == U'\'' || c == U'-' || c == U'.'; }

// An empty word stores nothing, so this may be called at any break, even twice in a row.
void finish_word(std::u32string& word, std::vector<std::string>& tokens) {
  while (!word.empty() && is_word_joiner(word.back())) word.pop_back();
  if (!word.empty()) tokens.push_back(encode_utf8(word));
  word.clear();
}

}  // namespace

std::vector<std::string> tokenize_for_learning(std::string_view text) {
  std::vector<std::string> tokens;
  std::u32string word;
  for (char32_t c : decode_utf8(text)) {
    if (is_cjk(c)) {
      finish_word(word, tokens);
      tokens.push_back(encode_utf8(std::u32string_view(&c, 1)));
    } else if (is_letter_or_digit(c)) {
      word.push_back(c);
    } else if (is_word_joiner(c)) {
      // Kept for now, because only the next character tells whether the word goes on: "e.g. " is
      // held as "e.g." and trimmed to "e.g".
      if (!word.empty()) word.push_back(c);
    } else {
      finish_word(word, tokens);
    }
  }
  // Without this call a word that runs to the end of the text would be lost.
  finish_word(word, tokens);
  return tokens;
}

std::string join_phrase(std::span<const std::string> tokens) { return join_spaced(tokens); }

}  // namespace murmel
