#include "core/learn/edit_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/learn/tokenize.h"

namespace murmel {
namespace {

std::vector<LearnCandidate> candidates(const char* inserted, const char* field) {
  return find_candidates(tokenize_for_learning(inserted), tokenize_for_learning(field));
}

TEST(EditScript, InsertionComesFirstOnATie) {
  const std::vector<std::string> old_tokens = {"a", "x", "c"};
  const std::vector<std::string> new_tokens = {"a", "y", "c"};
  const std::vector<EditOp> expected = {
      {EditKind::Equal, 0, 0}, {EditKind::Insert, 1, 0}, {EditKind::Delete, 1, 0}, {EditKind::Equal, 2, 2}};
  EXPECT_EQ(edit_script(old_tokens, new_tokens), expected);
}

TEST(EditScript, FollowsALongestCommonSubsequence) {
  const std::vector<std::string> old_tokens = {"b", "a", "c"};
  const std::vector<std::string> new_tokens = {"a", "b", "c"};
  std::size_t equal = 0;
  std::size_t old_seen = 0;
  std::size_t new_seen = 0;
  for (const EditOp& op : edit_script(old_tokens, new_tokens)) {
    equal += op.kind == EditKind::Equal;
    old_seen += op.kind != EditKind::Insert;
    new_seen += op.kind != EditKind::Delete;
  }
  EXPECT_EQ(equal, 2u);
  EXPECT_EQ(old_seen, 3u);
  EXPECT_EQ(new_seen, 3u);
}

TEST(FindCandidates, ShortReplacementsOnly) {
  using C = std::vector<LearnCandidate>;
  const struct {
    const char* inserted;
    const char* field;
    C expected;
  } cases[] = {
      {"i live in new yrok", "I live in New York", C{{"i", "I"}, {"new yrok", "New York"}}},
      {"hello wrld", "hello world", C{{"wrld", "world"}}},
      // Text typed right after a changed word joins the replacement.
      {"wrld", "world thanks", C{{"wrld", "world thanks"}}},
      {"one two three four five end", "single end", C{}},
      {"one two three four end", "un deux trois quatre end", C{{"one two three four", "un deux trois quatre"}}},
      {"a one two three four five", "a x", C{}},
      {"a b c", "a c", C{}},
      {"a c", "a b more words c", C{}},
      {"same words here", "same words here", C{}},
      {"same   words", "same words", C{}},
      {"我們去北京", "我們去南京", C{{"北", "南"}}},
      {"美国 ok", "美國 ok", C{{"国", "國"}}},
      {"x 北京 y", "x 南方 y", C{{"北京", "南方"}}},
      {"alpha beta gamma", "alpha BETA gamma delta", C{{"beta", "BETA"}}},
      {"", "anything", C{}},
      {"anything", "", C{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(candidates(c.inserted, c.field), c.expected) << c.inserted << " -> " << c.field;
  }
}

TEST(FindCandidates, LongerTextsAreNotCompared) {
  std::vector<std::string> old_tokens(MAX_LEARN_TOKENS, "w");
  std::vector<std::string> new_tokens = old_tokens;
  old_tokens.back() = "wrld";
  new_tokens.back() = "world";
  EXPECT_EQ(find_candidates(old_tokens, new_tokens), (std::vector<LearnCandidate>{{"wrld", "world"}}));
  old_tokens.push_back("w");
  EXPECT_TRUE(find_candidates(old_tokens, new_tokens).empty());
  EXPECT_TRUE(edit_script(old_tokens, new_tokens).empty());
  new_tokens.push_back("w");
  old_tokens.pop_back();
  EXPECT_TRUE(find_candidates(old_tokens, new_tokens).empty());
}

}  // namespace
}  // namespace murmel
