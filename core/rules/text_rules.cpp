#include "core/rules/text_rules.h"

#include <algorithm>
#include <optional>

#include "core/rules/char_classes.h"
#include "core/rules/correction_markers.h"
#include "core/rules/count_units.h"
#include "core/rules/fillers.h"
#include "core/rules/spacing.h"
#include "core/segment/cjk.h"
#include "core/spelling/spelling.h"
#include "framework/base/utf8.h"

namespace murmel {
namespace {

struct Clause {
  std::u32string text;
  std::optional<char32_t> terminator;
};

bool is_clause_break(const std::u32string& t, std::size_t i) {
  const char32_t c = t[i];
  if (c == U'!' || c == U';' || c == U'?' || is_full_width_punct(c)) return true;
  if (c != U',' && c != U'.' && c != U':') return false;
  const bool digit_before = i > 0 && is_ascii_digit(t[i - 1]);
  const bool digit_after = i + 1 < t.size() && is_ascii_digit(t[i + 1]);
  const bool stop_after = i + 1 < t.size() && t[i + 1] == U'.';
  // A full stop that runs straight into a letter or digit belongs to a word (".5", ".NET").
  const bool word_after = c == U'.' && i + 1 < t.size() && is_ascii_alnum(t[i + 1]);
  // "3.14", "1,000", "10:30" and the inner stops of "..." stay inside their clause.
  return !(digit_before && digit_after) && !stop_after && !word_after;
}

std::vector<Clause> split_clauses(const std::u32string& t) {
  std::vector<Clause> clauses;
  std::size_t start = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!is_clause_break(t, i)) continue;
    clauses.push_back({t.substr(start, i - start), t[i]});
    start = i + 1;
  }
  if (start < t.size()) clauses.push_back({t.substr(start), std::nullopt});
  return clauses;
}

std::vector<std::u32string> split_words(const std::u32string& p) {
  std::vector<std::u32string> words;
  std::size_t i = 0;
  while (i < p.size()) {
    while (i < p.size() && is_white_space(p[i])) ++i;
    const std::size_t start = i;
    while (i < p.size() && !is_white_space(p[i])) ++i;
    if (i > start) words.push_back(p.substr(start, i - start));
  }
  return words;
}

std::u32string join_words(const std::vector<std::u32string>& words) {
  std::u32string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out.push_back(U' ');
    out += words[i];
  }
  return out;
}

std::u32string trim_white_space(const std::u32string& p) {
  std::size_t begin = 0;
  std::size_t end = p.size();
  while (begin < end && is_white_space(p[begin])) ++begin;
  while (end > begin && is_white_space(p[end - 1])) --end;
  return p.substr(begin, end - begin);
}

void trim_trailing_white_space(std::u32string& s) {
  while (!s.empty() && is_white_space(s.back())) s.pop_back();
}

template <std::size_t N>
bool lower_equals_one_of(const std::u32string& s, const std::array<std::string_view, N>& list) {
  // Every character lower-cases to at least one character of at least one byte, so text with
  // more characters than the longest entry has bytes can match none; that spares most words and
  // clauses the lower-casing.
  std::size_t longest = 0;
  for (std::string_view entry : list) longest = std::max(longest, entry.size());
  if (s.size() > longest) return false;
  const std::string lower = lower_case(encode_utf8(s));
  return std::find(list.begin(), list.end(), lower) != list.end();
}

bool is_abbreviation(const std::u32string& word) {
  return word.size() == 2 && std::all_of(word.begin(), word.end(), [](char32_t c) { return c >= U'A' && c <= U'Z'; });
}

// The English fillers are also units ("5 mm") and abbreviations ("the ER"); those stay.
bool is_hard_filler(const std::u32string& word, const std::u32string* previous) {
  if (lower_equals_one_of(word, HARD_FILLERS)) {
    const bool after_number = previous != nullptr && is_ascii_digit(previous->back());
    return !after_number && !is_abbreviation(word);
  }
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char32_t c) {
    return std::find(FILLER_CHARACTERS.begin(), FILLER_CHARACTERS.end(), c) != FILLER_CHARACTERS.end();
  });
}

bool starts_capitalised(const std::vector<std::u32string>& words) {
  if (words.empty()) return false;
  const char32_t c = words.front().front();
  return (c >= U'A' && c <= U'Z') || (c >= 0xC0 && is_upper_case(c));
}

// Drops fillers clause by clause and repairs the capital of a sentence that lost its first word.
std::u32string drop_fillers(const std::u32string& t) {
  std::u32string out;
  bool at_start = true;
  bool pending_cap = false;
  for (const Clause& clause : split_clauses(t)) {
    const auto words = split_words(clause.text);
    const std::u32string norm = join_words(words);
    std::vector<std::u32string> kept;
    if (!lower_equals_one_of(norm, SOFT_FILLERS)) {
      for (std::size_t w = 0; w < words.size(); ++w) {
        if (!is_hard_filler(words[w], w > 0 ? &words[w - 1] : nullptr)) kept.push_back(words[w]);
      }
    }
    const bool first_cap = starts_capitalised(words);

    if (kept.empty()) {
      pending_cap = pending_cap || (first_cap && at_start);
      if (clause.terminator && is_sentence_end(*clause.terminator)) {
        // The separators that led into the dropped clause go with it; the sentence end stays.
        trim_trailing_white_space(out);
        while (!out.empty() && (out.back() == U',' || out.back() == U'，' || out.back() == U'、')) out.pop_back();
        at_start = true;
        // "It works. Um." keeps its one full stop rather than gaining a second.
        if (!out.empty() && !is_sentence_end(out.back())) out.push_back(*clause.terminator);
      }
      continue;
    }

    std::u32string c = join_words(kept);
    if (at_start && (pending_cap || (kept.front() != words.front() && first_cap))) {
      c = upper_char(c.front()) + c.substr(1);
    }
    if (!clause.text.empty() && is_white_space(clause.text.front()) && !out.empty() &&
        !is_full_width_punct(out.back())) {
      out.push_back(U' ');
    }
    // An untouched clause keeps the spacing it was dictated with.
    out += c == norm ? trim_white_space(clause.text) : c;
    if (clause.terminator) {
      out.push_back(*clause.terminator);
      at_start = is_sentence_end(*clause.terminator);
    } else {
      at_start = false;
    }
    pending_cap = false;
  }
  return out;
}

std::optional<char32_t> full_width_form(char32_t c) {
  switch (c) {
    case U'!': return U'！';
    case U',': return U'，';
    case U'.': return U'。';
    case U':': return U'：';
    case U';': return U'；';
    case U'?': return U'？';
    default: return std::nullopt;
  }
}

// ASCII punctuation right after Chinese, Japanese or Korean text becomes full-width; the spaces
// after full-width punctuation go.
std::u32string widen_punctuation(const std::u32string& out) {
  std::u32string out2;
  for (std::size_t i = 0; i < out.size(); ++i) {
    char32_t c = out[i];
    if (auto wide = full_width_form(c)) {
      auto last = std::find_if(out2.rbegin(), out2.rend(), [](char32_t x) { return !is_white_space(x); });
      const bool after_cjk = last != out2.rend() && is_cjk(*last);
      const bool inner_stop = c == U'.' && i + 1 < out.size() && out[i + 1] == U'.';
      if (after_cjk && !inner_stop) {
        trim_trailing_white_space(out2);
        c = *wide;
      }
    }
    out2.push_back(c);
    if (is_full_width_punct(c)) {
      while (i + 1 < out.size() && out[i + 1] == U' ') ++i;
    }
  }
  return out2;
}

bool has_cantonese_colloquial(std::string_view text) {
  for (char32_t c : decode_utf8(text)) {
    if (std::find(CANTONESE_COLLOQUIAL_CHARACTERS.begin(), CANTONESE_COLLOQUIAL_CHARACTERS.end(), c) !=
        CANTONESE_COLLOQUIAL_CHARACTERS.end()) {
      return true;
    }
  }
  return false;
}

}  // namespace

RulesResult apply_text_rules(std::string_view input, const RulesOptions& options) {
  // Every step below reads characters; bytes that are not UTF-8 become U+FFFD once, up front.
  std::string repaired;
  if (!vesk::is_valid_utf8(input)) repaired = vesk::utf8_lossy(input);
  const std::string_view text = repaired.empty() ? input : std::string_view(repaired);

  RulesResult result;
  result.markers = find_correction_markers(text);
  const std::string converted =
      convert_script_and_spelling(text, options.chinese_variant, options.english_spelling);
  const std::u32string out2 = widen_punctuation(drop_fillers(decode_utf8(converted)));
  result.text = apply_spacing(encode_utf8(out2), options.spacing);

  const bool long_or_corrected =
      !result.markers.empty() || count_units(result.text) > options.short_utterance_units;
  switch (options.chinese_style) {
    case ChineseStyle::AsSpoken:
      result.needs_model = false;
      break;
    case ChineseStyle::Written:
      result.needs_model = has_cantonese_colloquial(result.text) || long_or_corrected;
      break;
    case ChineseStyle::Colloquial:
      result.needs_model = long_or_corrected;
      break;
  }
  return result;
}

}  // namespace murmel
