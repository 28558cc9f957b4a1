#include "core/learn/tokenize.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace murmel {
namespace {

using Tokens = std::vector<std::string>;

TEST(TokenizeForLearning, WordsAndCjkCharacters) {
  const struct {
    const char* text;
    Tokens tokens;
  } cases[] = {
      {"It's a well-known fact.", {"It's", "a", "well-known", "fact"}},
      {"我們 ok", {"我", "們", "ok"}},
      {"abc我def", {"abc", "我", "def"}},
      {"かなカナ한국", {"か", "な", "カ", "ナ", "한", "국"}},
      // Joiners are kept inside a word only; leading ones are skipped, trailing ones dropped.
      {"'quoted' -dash- ...dots... e.g. U.S.A.", {"quoted", "dash", "dots", "e.g", "U.S.A"}},
      {"rock'n'roll--", {"rock'n'roll"}},
      {"don't!", {"don't"}},
      // Other punctuation and symbols end the word; letters and digits of any script are kept.
      {"café, naïve;Straße/42x", {"café", "naïve", "Straße", "42x"}},
      {"a+b=c", {"a", "b", "c"}},
      {"Ⅻ ²³ ١٢", {"Ⅻ", "²³", "١٢"}},
      {"émoji 😀 here", {"émoji", "here"}},
      {"  \t\n", {}},
      {"", {}},
      {"- ' .", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(tokenize_for_learning(c.text), c.tokens) << c.text;
}

TEST(TokenizeForLearning, InvalidBytesEndWords) {
  EXPECT_EQ(tokenize_for_learning("ab\xFF" "cd"), (Tokens{"ab", "cd"}));
}

TEST(JoinPhrase, SpacesExceptAroundCjk) {
  const struct {
    Tokens tokens;
    const char* phrase;
  } cases[] = {
      {{"new", "york"}, "new york"},
      {{"我", "們"}, "我們"},
      {{"ok", "我"}, "ok我"},
      {{"我", "ok"}, "我ok"},
      {{"好，", "ok"}, "好，ok"},
      {{" a ", "", "\u3000b"}, "a b"},
      {{"single"}, "single"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(join_phrase(c.tokens), c.phrase) << c.phrase;
}

}  // namespace
}  // namespace murmel
