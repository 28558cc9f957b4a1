#include "core/speech/context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/speech/final_text.h"
#include "framework/base/white_space.h"

namespace murmel {
namespace {

// A catalogue-like row with a realtime hint and a file hint.
SpeechLanguage row(std::string realtime_language, std::string file_language,
                   std::optional<RealtimeContext> file_context = std::nullopt) {
  SpeechLanguage r;
  r.tag = realtime_language;
  r.hints[0] = ServiceHint{realtime_language, std::nullopt, SpeechService::Murmel};
  r.hints[1] = ServiceHint{file_language, std::move(file_context), SpeechService::MurmelFile};
  return r;
}

TEST(ContextPrompt, Cases) {
  const RealtimeContext medical{{{"domain", "medicine"}, {"style", "notes"}}, "Cardiology rounds", {"stent", "A"}};
  struct Case {
    std::string name;
    UtteranceContext context;
    bool with_vocabulary;
    std::size_t limit;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"vocabulary and app", {.vocabulary_terms = {"A", "B"}, .app_name = "M"}, true, 1000, "Vocabulary: A, B. App: M."},
      {"without vocabulary", {.vocabulary_terms = {"A", "B"}, .app_name = "M"}, false, 1000, "App: M."},
      {"window", {.app_name = "Mail", .window_title = "Inbox"}, true, 1000, "App: Mail. Window: Inbox."},
      {"limit too small for the tail",
       {.vocabulary_terms = {"A", "B"}, .app_name = "M", .text_so_far = std::string(500, 'x')},
       true, 20, "Vocabulary: A, B. Ap"},
      {"tail after the parts", {.app_name = "M", .text_so_far = "we met on Monday"}, true, 1000,
       "App: M. Text so far: we met on Monday"},
      // "App: M." is 7 characters; 7 + 12 + 5 leaves room for a tail of 5, and the cut to 24
      // characters then takes two of them off again.
      {"reserve shorter than the label", {.app_name = "M", .text_so_far = "abcdefghij"}, true, 24,
       "App: M. Text so far: fgh"},
      {"only text so far", {.text_so_far = "hello"}, true, 1000, "Text so far: hello"},
      {"empty text so far", {.app_name = "M", .text_so_far = ""}, true, 1000, "App: M."},
      {"nothing", {}, true, 1000, ""},
      {"file hint context and its terms",
       {.languages = {row("en", "en", medical)}, .vocabulary_terms = {"A"}, .app_name = "M"},
       true, 1000, "domain: medicine\nstyle: notes\nCardiology rounds Vocabulary: A, stent. App: M."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(context_prompt(c.context, c.with_vocabulary, c.limit), c.expected);
  }
}

TEST(ContextPrompt, LimitCountsCharacters) {
  // 30 three-byte characters fit a limit of 30 characters, whatever their bytes.
  std::string han;
  for (int i = 0; i < 40; ++i) han += "字";
  const UtteranceContext context{.app_name = han};
  const std::string prompt = context_prompt(context, true, 30);
  EXPECT_EQ(prompt, "App: " + han.substr(0, 25 * 3));
}

TEST(TailChars, CountsCharactersNotBytes) {
  const std::optional<std::string> text = "你好世界";
  EXPECT_EQ(tail_chars(text, 3), "好世界");
  EXPECT_EQ(tail_chars(text, 3)->size(), 9u);
  EXPECT_EQ(tail_chars(text, 10), "你好世界");
  EXPECT_EQ(tail_chars(text, 0), "");
  EXPECT_EQ(tail_chars(std::nullopt, 3), std::nullopt);
}

TEST(ServiceHintLanguages, DistinctTextsAndContextsForTheService) {
  const RealtimeContext shared{{}, "Cantonese speech", {"茶餐廳"}};
  const std::vector<SpeechLanguage> languages = {
      row("yue", "zh", shared), row("zh", "zh", shared), row("en", "en"), row("en", "fr")};
  const ServiceHintLanguages file = service_hint_languages(languages, SpeechService::MurmelFile);
  EXPECT_EQ(file.languages, (std::vector<std::string>{"zh", "en", "fr"}));
  ASSERT_EQ(file.contexts.size(), 1u);
  EXPECT_EQ(file.contexts[0], shared);
  const ServiceHintLanguages realtime = service_hint_languages(languages, SpeechService::Murmel);
  EXPECT_EQ(realtime.languages, (std::vector<std::string>{"yue", "zh", "en"}));
  EXPECT_TRUE(realtime.contexts.empty());
  EXPECT_TRUE(service_hint_languages(languages, SpeechService::OrbentFile).languages.empty());
}

TEST(ContextTerms, CleanedAndDeduplicated) {
  const RealtimeContext rc{{}, "", {"Murmel", " x ", ""}};
  const UtteranceContext context{.languages = {row("en", "en", rc)},
                                 .vocabulary_terms = {"  <Murmel>\n", "Murmel", "<>  ", "a\rb", "\u3000Zoë\u00A0"}};
  EXPECT_EQ(context_terms(context, SpeechService::MurmelFile), (std::vector<std::string>{"Murmel", "ab", "Zoë", "x"}));
  // The realtime hints of these rows carry no context, so only the vocabulary counts there.
  EXPECT_EQ(context_terms(context, SpeechService::Murmel), (std::vector<std::string>{"Murmel", "ab", "Zoë"}));
}

TEST(ScreenFinalText, PromptEchoes) {
  const std::vector<std::string> terms = {" Kubernetes cluster ", "ok"};
  const std::string prompt = "Vocabulary: Kubernetes cluster, ok. App: Slack. Text so far: see you tomorrow then";
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"see you tomorrow", ""},                           // 16 characters found in the prompt
      {"  see you tomorrow ", ""},                        // trimmed before the search
      {"App: Slack.", "App: Slack."},                     // 11 characters: kept
      {"Kubernetes cluster", "Kubernetes cluster"},       // a vocabulary term: kept
      {" Kubernetes cluster ", " Kubernetes cluster "},   // kept as it came, untrimmed
      {"see you next week", "see you next week"},         // not in the prompt
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(screen_final_text(c.text, terms, prompt), c.expected);
  }
  EXPECT_EQ(screen_final_text("see you tomorrow", terms, ""), "see you tomorrow");
}

TEST(TrimWhiteSpace, UnicodeSpacesAtBothEnds) {
  EXPECT_EQ(vesk::trim_white_space("\t\u3000 word\u00A0\u2029\n"), "word");
  EXPECT_EQ(vesk::trim_white_space(" two words "), "two words");
  EXPECT_EQ(vesk::trim_white_space("\u200B"), "\u200B");  // zero width space is not white space
  EXPECT_EQ(vesk::trim_white_space(" \xFF "), "\xFF");    // invalid bytes are kept
  EXPECT_EQ(vesk::trim_white_space("  "), "");
}

}  // namespace
}  // namespace murmel
