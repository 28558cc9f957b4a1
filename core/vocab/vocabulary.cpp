#include "core/vocab/vocabulary.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_map>

#include "core/rules/char_classes.h"
#include "framework/base/utf8.h"

namespace murmel {

bool is_active(const VocabEntry& entry) {
  return entry.source == VocabSource::Manual || entry.source == VocabSource::Team ||
         entry.occurrences >= 2 || entry.confidence >= 1.0f;
}

namespace {

// One character's full lower-case form packed into an integer, so that comparing forms is one
// integer comparison. Lower-case forms have at most two characters (U+0130); a longer one would
// get a key of its own that only the same character shares.
std::uint64_t lower_key(char32_t c) {
  if (c < 0x80) return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
  const std::u32string lower = lower_char(c);
  if (lower.size() > 3) return (std::uint64_t{1} << 63) | c;
  std::uint64_t key = 0;
  for (char32_t l : lower) key = (key << 21) | l;
  return key;
}

struct Pair {
  std::u32string from;
  std::vector<std::uint64_t> from_keys;  // lower-case keys, only for forms with an ASCII letter
  std::string_view to;  // into the entries, which outlive the call
  bool has_ascii_letter = false;
};

bool output_ends_alnum(const std::string& out) {
  // A UTF-8 sequence never ends with an ASCII byte unless the character is ASCII.
  return !out.empty() && is_ascii_alnum(static_cast<unsigned char>(out.back()));
}

}  // namespace

std::string apply_vocabulary(std::string_view text, const std::vector<VocabEntry>& entries) {
  std::vector<Pair> pairs;
  auto add_pair = [&pairs](const std::string& from, const std::string& to) {
    if (from.empty()) return;
    Pair& pair = pairs.emplace_back();
    pair.from = decode_utf8(from);
    pair.to = to;
    pair.has_ascii_letter = std::any_of(pair.from.begin(), pair.from.end(), is_ascii_letter);
    if (pair.has_ascii_letter) {
      pair.from_keys.reserve(pair.from.size());
      for (char32_t c : pair.from) pair.from_keys.push_back(lower_key(c));
    }
  };
  for (const auto& entry : entries) {
    if (!is_active(entry)) continue;
    const std::string& to = entry.replacement ? *entry.replacement : entry.term;
    for (const auto& spoken : entry.spoken) add_pair(spoken, to);
    add_pair(entry.term, to);
  }
  // Without entries the text still leaves as UTF-8, as it does with them.
  if (pairs.empty()) return vesk::is_valid_utf8(text) ? std::string(text) : vesk::utf8_lossy(text);

  // The order in which pairs are tried: longest form first, list order among equals.
  std::vector<std::uint32_t> order(pairs.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&pairs](std::uint32_t a, std::uint32_t b) {
    return pairs[a].from.size() > pairs[b].from.size();
  });

  // Only pairs whose first character can match are tried at a position; indexing their ranks by
  // that character keeps the order in which they are tried and skips all the others.
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> by_lower_first;
  std::unordered_map<char32_t, std::vector<std::uint32_t>> by_exact_first;
  for (std::uint32_t rank = 0; rank < order.size(); ++rank) {
    const Pair& pair = pairs[order[rank]];
    if (pair.has_ascii_letter) {
      by_lower_first[pair.from_keys.front()].push_back(rank);
    } else {
      by_exact_first[pair.from.front()].push_back(rank);
    }
  }

  const std::u32string chars = decode_utf8(text);
  std::vector<std::uint64_t> keys;
  if (!by_lower_first.empty()) {
    keys.reserve(chars.size());
    for (char32_t c : chars) keys.push_back(lower_key(c));
  }

  auto matches = [&](const Pair& pair, std::size_t at, const std::string& out) {
    const std::size_t n = pair.from.size();
    if (chars.size() - at < n) return false;
    if (pair.has_ascii_letter) {
      for (std::size_t j = 0; j < n; ++j) {
        if (keys[at + j] != pair.from_keys[j]) return false;
      }
      if (is_ascii_alnum(pair.from.front()) && output_ends_alnum(out)) return false;
      if (is_ascii_alnum(pair.from.back()) && at + n < chars.size() && is_ascii_alnum(chars[at + n])) {
        return false;
      }
      return true;
    }
    return std::equal(pair.from.begin(), pair.from.end(), chars.begin() + static_cast<std::ptrdiff_t>(at));
  };

  static const std::vector<std::uint32_t> none;
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < chars.size()) {
    const std::vector<std::uint32_t>* lower_list = &none;
    if (!keys.empty()) {
      if (auto it = by_lower_first.find(keys[at]); it != by_lower_first.end()) lower_list = &it->second;
    }
    const std::vector<std::uint32_t>* exact_list = &none;
    if (auto it = by_exact_first.find(chars[at]); it != by_exact_first.end()) exact_list = &it->second;

    // Merge the two candidate lists in pair order; the first accepted pair wins.
    const Pair* taken = nullptr;
    std::size_t li = 0;
    std::size_t ei = 0;
    while (!taken && (li < lower_list->size() || ei < exact_list->size())) {
      std::uint32_t next;
      if (ei == exact_list->size() || (li < lower_list->size() && (*lower_list)[li] < (*exact_list)[ei])) {
        next = (*lower_list)[li++];
      } else {
        next = (*exact_list)[ei++];
      }
      if (matches(pairs[order[next]], at, out)) taken = &pairs[order[next]];
    }
    if (taken) {
      out += taken->to;
      at += taken->from.size();
    } else {
      vesk::append_utf8(out, chars[at]);
      ++at;
    }
  }
  return out;
}

namespace {

// Orders floats by IEEE 754 totalOrder: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
std::int32_t total_order_key(float f) {
  auto bits = std::bit_cast<std::int32_t>(f);
  return bits < 0 ? bits ^ 0x7FFFFFFF : bits;
}

}  // namespace

std::vector<std::string> prompt_vocabulary(const std::vector<VocabEntry>& entries) {
  std::vector<const VocabEntry*> chosen;
  for (const auto& entry : entries) {
    if (is_active(entry) && !entry.term.empty()) chosen.push_back(&entry);
  }
  std::stable_sort(chosen.begin(), chosen.end(), [](const VocabEntry* a, const VocabEntry* b) {
    const auto ka = total_order_key(a->confidence);
    const auto kb = total_order_key(b->confidence);
    if (ka != kb) return ka > kb;
    return a->occurrences > b->occurrences;
  });
  std::vector<std::string> terms;
  for (std::size_t i = 0; i < chosen.size() && i < PROMPT_VOCABULARY_CAP; ++i) terms.push_back(chosen[i]->term);
  return terms;
}

}  // namespace murmel
