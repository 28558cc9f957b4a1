#include "core/vocab/vocabulary.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <mutex>
#include <limits>
#include <span>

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

bool output_ends_alnum(const std::string& out) {
  // A UTF-8 sequence never ends with an ASCII byte unless the character is ASCII.
  return !out.empty() && is_ascii_alnum(static_cast<unsigned char>(out.back()));
}

// The key of a text character. Scripts without case (Han, kana, Hangul) are their own lower
// case, which spares the lookup that other characters need.
std::uint64_t text_key(char32_t c) {
  if (c < 0x80) return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
  if ((c >= 0x3040 && c < 0xA000) || (c >= 0xAC00 && c < 0xD7A4) || (c >= 0x20000 && c < 0x32000)) return c;
  return lower_key(c);
}

}  // namespace

// Forms as paths from a root, one step per character key; a node lists the pairs whose form ends
// there, by rank.
class KeyTrie {
 public:
  KeyTrie() : nodes_(1) {}

  void add(const std::vector<std::uint64_t>& keys, std::uint32_t rank) {
    std::uint32_t node = 0;
    for (std::uint64_t key : keys) {
      auto& children = nodes_[node].children;
      auto it = std::lower_bound(children.begin(), children.end(), key,
                                 [](const auto& child, std::uint64_t k) { return child.first < k; });
      if (it == children.end() || it->first != key) {
        const auto fresh = static_cast<std::uint32_t>(nodes_.size());
        it = children.insert(it, {key, fresh});
        nodes_.emplace_back();
      }
      node = it->second;
    }
    nodes_[node].ranks.push_back(rank);  // ranks arrive in ascending order
  }

  bool empty() const { return nodes_[0].children.empty(); }

  // Follows `keys` from the root as far as the trie goes, calling visit(depth, ranks) at every
  // node reached (depth counted from 1).
  template <class Key, class Visit>
  void walk(std::span<const Key> keys, Visit&& visit) const {
    std::uint32_t node = 0;
    for (std::size_t depth = 0; depth < keys.size(); ++depth) {
      const auto& children = nodes_[node].children;
      const std::uint64_t key = keys[depth];
      auto it = std::lower_bound(children.begin(), children.end(), key,
                                 [](const auto& child, std::uint64_t k) { return child.first < k; });
      if (it == children.end() || it->first != key) return;
      node = it->second;
      visit(depth + 1, nodes_[node].ranks);
    }
  }

 private:
  struct Node {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> children;  // by key
    std::vector<std::uint32_t> ranks;
  };
  std::vector<Node> nodes_;
};

// The active pairs of a vocabulary, tried longest form first (list order among equals): at each
// position the pair of the lowest rank that matches there is taken. Two tries find the candidates
// in one walk along the text: forms with an ASCII letter by lower-case keys, the others by their
// characters.
class CompiledVocabulary {
 public:
  explicit CompiledVocabulary(const std::vector<VocabEntry>& entries) {
    auto add_pair = [this](const std::string& from, const std::string& to) {
      if (from.empty()) return;
      Pair& pair = pairs_.emplace_back();
      pair.from = decode_utf8(from);
      pair.to = to;
      pair.has_ascii_letter = std::any_of(pair.from.begin(), pair.from.end(), is_ascii_letter);
      pair.keys.reserve(pair.from.size());
      for (char32_t c : pair.from) pair.keys.push_back(pair.has_ascii_letter ? lower_key(c) : c);
    };
    for (const auto& entry : entries) {
      if (!is_active(entry)) continue;
      const std::string& to = entry.replacement ? *entry.replacement : entry.term;
      for (const auto& spoken : entry.spoken) add_pair(spoken, to);
      add_pair(entry.term, to);
    }
    std::vector<std::uint32_t> order(pairs_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
      return pairs_[a].from.size() > pairs_[b].from.size();
    });
    std::vector<Pair> ranked;
    ranked.reserve(pairs_.size());
    for (std::uint32_t i : order) ranked.push_back(std::move(pairs_[i]));
    pairs_ = std::move(ranked);
    for (std::uint32_t rank = 0; rank < pairs_.size(); ++rank) {
      (pairs_[rank].has_ascii_letter ? by_lower_ : by_exact_).add(pairs_[rank].keys, rank);
    }
  }

  std::string apply(std::string_view text) const {
    // Without entries the text still leaves as UTF-8, as it does with them.
    if (pairs_.empty()) return vesk::is_valid_utf8(text) ? std::string(text) : vesk::utf8_lossy(text);

    const std::u32string chars = decode_utf8(text);
    std::vector<std::uint64_t> keys;
    if (!by_lower_.empty()) {
      keys.resize(chars.size());
      for (std::size_t i = 0; i < chars.size(); ++i) keys[i] = text_key(chars[i]);
    }

    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    std::size_t copied_to = 0;  // chars[copied_to, at) go out unchanged, copied when needed
    while (at < chars.size()) {
      // Whether the output so far ends with an ASCII letter or digit, for whole-word forms.
      const bool out_ends_alnum = copied_to < at ? is_ascii_alnum(chars[at - 1]) : output_ends_alnum(out);
      std::uint32_t best = std::numeric_limits<std::uint32_t>::max();
      if (!keys.empty()) {
        by_lower_.walk(std::span<const std::uint64_t>(keys).subspan(at), [&](std::size_t n, const auto& ranks) {
          for (std::uint32_t rank : ranks) {
            if (rank >= best) break;
            const Pair& pair = pairs_[rank];
            if (is_ascii_alnum(pair.from.front()) && out_ends_alnum) continue;
            if (is_ascii_alnum(pair.from.back()) && at + n < chars.size() && is_ascii_alnum(chars[at + n])) continue;
            best = rank;
            break;
          }
        });
      }
      if (!by_exact_.empty()) {
        by_exact_.walk(std::span<const char32_t>(chars).subspan(at), [&](std::size_t, const auto& ranks) {
          if (!ranks.empty() && ranks.front() < best) best = ranks.front();
        });
      }
      if (best == std::numeric_limits<std::uint32_t>::max()) {
        ++at;
        continue;
      }
      for (std::size_t i = copied_to; i < at; ++i) vesk::append_utf8(out, chars[i]);
      out += pairs_[best].to;
      at += pairs_[best].from.size();
      copied_to = at;
    }
    for (std::size_t i = copied_to; i < chars.size(); ++i) vesk::append_utf8(out, chars[i]);
    return out;
  }

  std::vector<VocabEntry> source;  // what it was built from, to tell when it is out of date

 private:
  struct Pair {
    std::u32string from;
    std::vector<std::uint64_t> keys;  // lower-case keys for forms with an ASCII letter, else the characters
    std::string to;
    bool has_ascii_letter = false;
  };
  std::vector<Pair> pairs_;  // in the order they are tried
  KeyTrie by_lower_;
  KeyTrie by_exact_;
};

std::string apply_vocabulary(std::string_view text, const std::vector<VocabEntry>& entries) {
  // Each utterance brings its own copy of the settings, but the vocabulary rarely changes: the
  // matcher is built again only when the entries differ from the last ones it was built from.
  static std::mutex mutex;
  static std::shared_ptr<const CompiledVocabulary> last;
  std::shared_ptr<const CompiledVocabulary> compiled;
  {
    std::lock_guard lock(mutex);
    compiled = last;
  }
  if (!compiled || compiled->source != entries) {
    auto fresh = std::make_shared<CompiledVocabulary>(entries);
    fresh->source = entries;
    compiled = std::move(fresh);
    std::lock_guard lock(mutex);
    last = compiled;
  }
  return compiled->apply(text);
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
