/*
 * Compares a dictation with the triggers by key, in list order, and returns the first match's
 * expansion.
 */
#include "core/vocab/snippets.h"

#include "core/rules/char_classes.h"

namespace murmel {

std::string snippet_key(std::string_view text) {
  std::u32string key;
  for (char32_t c : decode_utf8(text)) {
    // lower_char can give several characters: U+0130 adds i and U+0307.
    if (is_letter_or_digit(c)) key += lower_char(c);
  }
  return encode_utf8(key);
}

std::optional<std::string> match_snippet(std::string_view text, const std::vector<Snippet>& snippets) {
  const std::string key = snippet_key(text);
  for (const auto& snippet : snippets) {
    if (snippet_key(snippet.trigger) == key) return snippet.expansion;
  }
  return std::nullopt;
}

}  // namespace murmel
