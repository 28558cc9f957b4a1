/*
 * Checks how keys are formed and that a snippet matches only when the whole dictation has its
 * trigger's key.
 */
#include "core/vocab/snippets.h"

#include <gtest/gtest.h>

namespace murmel {
namespace {

TEST(SnippetKey, KeepsLowerCasedLettersAndDigitsOnly) {
  EXPECT_EQ(snippet_key("My, address!"), "myaddress");
  EXPECT_EQ(snippet_key("Room 42-B."), "room42b");
  EXPECT_EQ(snippet_key("CAFÉ 你好"), "café你好");
  EXPECT_EQ(snippet_key("\u0130"), "i\u0307");  // full lower-case mapping
  EXPECT_EQ(snippet_key("… — ?!"), "");
}

TEST(MatchSnippet, WholeDictationMustSayTheTrigger) {
  // The first two triggers share the key "myaddress", so the earlier one wins. "!!!" has an empty
  // key, which "..." and "" have as well, so both give its expansion.
  const std::vector<Snippet> snippets = {{"My address", "1 Main Street"},
                                         {"my-address", "never reached"},
                                         {"!!!", "only punctuation"}};
  const struct {
    const char* text;
    std::optional<std::string> expansion;
  } cases[] = {
      {"my address.", "1 Main Street"},
      {"My, address!", "1 Main Street"},
      {"MYADDRESS", "1 Main Street"},
      {"my address please", std::nullopt},
      {"address", std::nullopt},
      {"...", "only punctuation"},
      {"", "only punctuation"},
  };
  for (const auto& c : cases) EXPECT_EQ(match_snippet(c.text, snippets), c.expansion) << c.text;
  EXPECT_EQ(match_snippet("my address", {}), std::nullopt);
}

}  // namespace
}  // namespace murmel
