#include "core/learn/tokenize.h"

#include "core/rules/char_classes.h"
#include "core/segment/cjk.h"
#include "framework/base/utf8.h"

namespace murmel {

namespace {

// Kept inside a word, but never at its start or end.
constexpr bool is_word_joiner(char32_t c) { return c == U'\'' || c == U'-' || c == U'.'; }

constexpr bool is_full_width_mark(char32_t c) {
  return c == U'，' || c == U'。' || c == U'！' || c == U'？' || c == U'、';
}

void finish_word(std::u32string& word, std::vector<std::string>& tokens) {
  while (!word.empty() && is_word_joiner(word.back())) word.pop_back();
  if (!word.empty()) tokens.push_back(encode_utf8(word));
  word.clear();
}

std::u32string_view trim(std::u32string_view chars) {
  while (!chars.empty() && is_white_space(chars.front())) chars.remove_prefix(1);
  while (!chars.empty() && is_white_space(chars.back())) chars.remove_suffix(1);
  return chars;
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
      if (!word.empty()) word.push_back(c);
    } else {
      finish_word(word, tokens);
    }
  }
  finish_word(word, tokens);
  return tokens;
}

std::string join_phrase(std::span<const std::string> tokens) {
  std::u32string out;
  for (const std::string& token : tokens) {
    const std::u32string chars = decode_utf8(token);
    const std::u32string_view piece = trim(chars);
    if (piece.empty()) continue;
    if (!out.empty() && !is_cjk(out.back()) && !is_full_width_mark(out.back()) && !is_cjk(piece.front())) {
      out.push_back(U' ');
    }
    out.append(piece);
  }
  return encode_utf8(out);
}

}  // namespace murmel
