#include "core/vocab/vocabulary.h"

#include "core/rules/char_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace murmel {
namespace {

VocabEntry manual(std::string term, std::vector<std::string> spoken = {},
                  std::optional<std::string> replacement = std::nullopt) {
  VocabEntry entry;
  entry.term = std::move(term);
  entry.spoken = std::move(spoken);
  entry.replacement = std::move(replacement);
  return entry;
}

VocabEntry learned(std::string term, std::uint32_t occurrences, float confidence) {
  VocabEntry entry = manual(std::move(term));
  entry.source = VocabSource::LearnedFromEdit;
  entry.occurrences = occurrences;
  entry.confidence = confidence;
  return entry;
}

struct VocabCase {
  std::vector<VocabEntry> entries;
  const char* text;
  const char* expected;
};

TEST(ApplyVocabulary, ReplacesSpokenFormsAndTerms) {
  const std::vector<VocabEntry> kube = {manual("Kubernetes", {"cooper netties"})};
  const std::vector<VocabEntry> api = {manual("API")};
  const std::vector<VocabEntry> brb = {manual("brb", {"bee are bee"}, "be right back")};
  const VocabCase cases[] = {
      {kube, "deploy to cooper netties today", "deploy to Kubernetes today"},
      {kube, "COOPER NETTIES", "Kubernetes"},
      {kube, "kubernetes", "Kubernetes"},
      // Forms are compared character by character: another spacing matches only when listed.
      {kube, "deploy to coopernetties", "deploy to coopernetties"},
      {kube, "deploy to cooper  netties", "deploy to cooper  netties"},
      {{manual("Kubernetes", {"cooper netties", "coopernetties"})}, "coopernetties", "Kubernetes"},
      {api, "call the api", "call the API"},
      {api, "rapid", "rapid"},
      {api, "apis", "apis"},
      {api, "api2 or 2api", "api2 or 2api"},
      {api, "api, api.", "API, API."},
      {api, "\u00E9api", "\u00E9API"},  // only ASCII letters and digits count as word neighbours
      {brb, "brb", "be right back"},
      {brb, "BRB", "be right back"},
      {brb, "ok bee are bee", "ok be right back"},
      // The longer form is tried first, whatever the list order.
      {{manual("York"), manual("New York")}, "new york", "New York"},
      // Forms of equal length keep the list order.
      {{manual("Foo", {"bar"}), manual("Baz", {"bar"})}, "bar", "Foo"},
      // The scan goes on after a replacement; the output is not scanned again.
      {{manual("b", {"a"}), manual("c", {"b"})}, "a", "b"},
      // Without ASCII letters: exact comparison, and no whole-word test.
      {{manual("佢哋", {"距地"})}, "我同距地講", "我同佢哋講"},
      {{manual("佢哋", {"距地"})}, "ok距地ok", "ok佢哋ok"},
      {{manual("forty-two", {"42"})}, "1420", "1forty-two0"},
      {{manual("Σοφία")}, "σοφία", "σοφία"},
      // With an ASCII letter, every character compares by its full lower-case form.
      {{manual("Straße")}, "STRA\u1E9EE", "Straße"},
      {{manual("Straße")}, "STRASSE", "STRASSE"},
      {{manual("C++")}, "use c++ daily", "use C++ daily"},
      {{manual("C++")}, "use c++x", "use C++x"},  // a last character that is no letter or digit
      // Empty forms are ignored.
      {{manual("", {""})}, "text", "text"},
      {{manual("ahem", {}, "")}, "ahem hi", " hi"},
  };
  for (const auto& c : cases) EXPECT_EQ(apply_vocabulary(c.text, c.entries), c.expected) << c.text;
}

// Bytes that are not UTF-8 leave as U+FFFD, with no entries, only inactive ones, or active ones.
TEST(ApplyVocabulary, RepairsTextThatIsNotUtf8) {
  const VocabCase cases[] = {
      {{}, "call \xff the api\xc3", "call \uFFFD the api\uFFFD"},
      {{learned("API", 1, 0.5f)}, "call \xff the api\xc3", "call \uFFFD the api\uFFFD"},
      {{manual("API")}, "call \xff the api\xc3", "call \uFFFD the API\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(apply_vocabulary(c.text, c.entries), c.expected) << c.entries.size();
}

TEST(ApplyVocabulary, OnlyActiveEntriesApply) {
  const struct {
    VocabEntry entry;
    bool applied;
  } cases[] = {
      {learned("Zed", 1, 0.5f), false},
      {learned("Zed", 2, 0.5f), true},
      {learned("Zed", 0, 1.0f), true},
      {learned("Zed", 1, 0.99f), false},
      {[] { auto e = learned("Zed", 0, 0.0f); e.source = VocabSource::Context; return e; }(), false},
      {[] { auto e = learned("Zed", 0, 0.0f); e.source = VocabSource::Team; return e; }(), true},
      {[] { auto e = learned("Zed", 0, 0.0f); e.source = VocabSource::Manual; return e; }(), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_active(c.entry), c.applied);
    EXPECT_EQ(apply_vocabulary("zed", {c.entry}), c.applied ? "Zed" : "zed");
    EXPECT_EQ(prompt_vocabulary({c.entry}).size(), c.applied ? 1u : 0u);
  }
}

// The matching as the header defines it, pair by pair at every position: the oracle for the
// matcher's tries and its cache.
std::string apply_by_definition(std::string_view text, const std::vector<VocabEntry>& entries) {
  struct Pair {
    std::u32string from;
    std::string to;
    bool ascii;
  };
  std::vector<Pair> pairs;
  for (const auto& entry : entries) {
    if (!is_active(entry)) continue;
    const std::string& to = entry.replacement ? *entry.replacement : entry.term;
    std::vector<std::string> forms = entry.spoken;
    forms.push_back(entry.term);
    for (const auto& form : forms) {
      if (form.empty()) continue;
      const std::u32string from = decode_utf8(form);
      pairs.push_back({from, to, std::any_of(from.begin(), from.end(), is_ascii_letter)});
    }
  }
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.from.size() > b.from.size(); });
  const std::u32string chars = decode_utf8(text);
  std::u32string out;
  std::size_t at = 0;
  while (at < chars.size()) {
    const Pair* taken = nullptr;
    for (const Pair& pair : pairs) {
      const std::size_t n = pair.from.size();
      if (chars.size() - at < n) continue;
      bool same = true;
      for (std::size_t j = 0; j < n && same; ++j) {
        same = pair.ascii ? lower_char(chars[at + j]) == lower_char(pair.from[j]) : chars[at + j] == pair.from[j];
      }
      if (!same) continue;
      if (pair.ascii && is_ascii_alnum(pair.from.front()) && !out.empty() && is_ascii_alnum(out.back())) continue;
      if (pair.ascii && is_ascii_alnum(pair.from.back()) && at + n < chars.size() && is_ascii_alnum(chars[at + n])) {
        continue;
      }
      taken = &pair;
      break;
    }
    if (taken) {
      out += decode_utf8(taken->to);
      at += taken->from.size();
    } else {
      out.push_back(chars[at++]);
    }
  }
  return encode_utf8(out);
}

// Random vocabularies and texts from pieces that share prefixes, differ only in case (with the
// Kelvin sign and the dotted capital I, whose lower cases are not one ASCII letter), sit inside
// words or run across scripts: the matcher gives what the definition gives, and a vocabulary
// that changes between calls is never answered from the one before.
TEST(ApplyVocabulary, AgreesWithThePlainDefinition) {
  const std::vector<std::string> forms = {"ab",   "Ab c", "abc",    "b",     "\u0130x", "kelvin", "\u212Aelvin",
                                          "项目", "项",   "目标",   "x1",    "1x",      "\u03B1",  "\u0391\u0392",
                                          "a b",  "c",    "项目a",  "Ab cd", "ab,"};
  const std::vector<std::string> pieces = {"ab",     "AB", "abc", " ",  "项目", "标", "\u0130", "i\u0307x", "K",
                                           "\u212A", "x",  "1",   ",",  "\u00DF", "elvin", "c", "d", "\u03B1\u03B2", "目"};
  std::mt19937 rng(3);
  auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
  for (int round = 0; round < 400; ++round) {
    std::vector<VocabEntry> entries;
    const int count = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < count; ++i) {
      VocabEntry entry = manual(pick(forms), {pick(forms)});
      if (rng() % 3 == 0) entry.replacement = "<" + std::to_string(i) + ">";
      if (rng() % 4 == 0) entry = learned(entry.term, static_cast<std::uint32_t>(rng() % 3), 0.5f);
      entries.push_back(std::move(entry));
    }
    std::string text;
    for (int i = 0; i < 12; ++i) text += pick(pieces);
    ASSERT_EQ(apply_vocabulary(text, entries), apply_by_definition(text, entries)) << "round " << round << ": " << text;
  }
}

TEST(PromptVocabulary, CapsAtAHundredMostTrustedTerms) {
  std::vector<VocabEntry> entries;
  for (int i = 0; i < 150; ++i) entries.push_back(manual("term" + std::to_string(i)));
  const auto terms = prompt_vocabulary(entries);
  ASSERT_EQ(terms.size(), 100u);
  EXPECT_EQ(terms.front(), "term0");
  EXPECT_EQ(terms.back(), "term99");
}

TEST(PromptVocabulary, OrdersByConfidenceThenOccurrencesKeepingListOrder) {
  auto with = [](std::string term, float confidence, std::uint32_t occurrences) {
    VocabEntry e = manual(std::move(term));
    e.confidence = confidence;
    e.occurrences = occurrences;
    return e;
  };
  const std::vector<VocabEntry> entries = {
      with("low", 0.2f, 50),   with("three", 1.0f, 3), with("seven", 1.0f, 7),
      with("first", 0.9f, 1),  with("second", 0.9f, 1), with("", 1.0f, 99),
      learned("ignored", 1, 0.5f), with("negative", -0.0f, 0), with("zero", 0.0f, 0),
  };
  EXPECT_EQ(prompt_vocabulary(entries),
            (std::vector<std::string>{"seven", "three", "first", "second", "low", "zero", "negative"}));
}

}  // namespace
}  // namespace murmel
