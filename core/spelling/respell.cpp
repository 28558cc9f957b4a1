#include "core/spelling/respell.h"

#include <algorithm>
#include <optional>

#include "core/spelling/spelling_pairs.h"

namespace murmel {

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
char ascii_lower(char c) { return is_ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The longest form in the table; longer words need no lookup.
constexpr std::size_t LONGEST_FORM = [] {
  std::size_t n = 0;
  for (const auto& p : SPELLING_PAIRS) n = std::max({n, p.american.size(), p.british.size()});
  return n;
}();

std::optional<std::string_view> replacement(std::string_view lower, EnglishSpelling spelling) {
  for (const auto& p : SPELLING_PAIRS) {
    if (spelling == EnglishSpelling::Gb && p.american == lower) return p.british;
    if (spelling == EnglishSpelling::Us && p.british == lower) return p.american;
  }
  return std::nullopt;
}

}  // namespace

std::string respell_word(std::string_view word, EnglishSpelling spelling) {
  if (spelling == EnglishSpelling::None || word.size() > LONGEST_FORM) return std::string(word);
  std::string lower(word);
  for (char& c : lower) c = ascii_lower(c);
  const auto r = replacement(lower, spelling);
  if (!r) return std::string(word);

  // A match means the word is ASCII letters only (every form is), so ASCII case tests suffice.
  std::string out(*r);
  bool all_upper = true;
  for (const char c : word) all_upper = all_upper && is_ascii_upper(c);
  if (word.size() > 1 && all_upper) {
    for (char& c : out) c = ascii_upper(c);
  } else if (is_ascii_upper(word.front())) {
    out.front() = ascii_upper(out.front());
  }
  return out;
}

std::string respell_text(std::string_view text, EnglishSpelling spelling) {
  if (spelling == EnglishSpelling::None) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_ascii_letter(text[i])) {
      // UTF-8 continuation and lead bytes are never ASCII letters, so a byte walk is exact.
      out += text[i++];
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && is_ascii_letter(text[j])) ++j;
    out += respell_word(text.substr(i, j - i), spelling);
    i = j;
  }
  return out;
}

}  // namespace murmel
