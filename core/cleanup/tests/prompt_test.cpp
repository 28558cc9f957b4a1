// Prompts for every mode, checked against golden files, and the rules of the language block.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cleanup/cleanup_prompt.h"
#include "framework/testing/source_dir.h"

namespace murmel {
namespace {

std::vector<const SpeechLanguage*> rows_of(const std::vector<std::string>& tags) { return resolve_languages(tags); }

// Golden files are read from the source tree, not the build directory, so a file rewritten in
// update mode shows up as a change in the working copy.
std::string golden_path(const std::string& name) {
  return vesk_testing::source_dir() + "/core/cleanup/tests/data/" + name + ".txt";
}

// The golden form of a prompt: the instructions, a marker line, the input.
std::string golden_text(const CleanupPrompt& prompt) {
  // One file pins both halves of the prompt, and the marker line shows where text moves from one
  // half to the other. The result always holds at least the marker, so it is never empty.
  return prompt.instructions + "\n==== input ====\n" + prompt.input + "\n";
}

std::string read_file(const std::string& path) {
  // Binary mode keeps line endings as stored, so the comparison is byte for byte. A file that
  // cannot be opened yields an empty string, which never equals a golden text, so a missing golden
  // file fails its case.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// One prompt to build. The name serves twice: as the stem of the golden file and as the trace
// shown on failure, so it must be unique, or two cases would share one file.
struct GoldenCase {
  std::string name;
  UtteranceMode mode;
  std::string text;
  std::vector<std::string> languages;
  std::vector<std::string> terms;
  std::optional<std::string> app_name;
  ChineseStyle style;
};

TEST(CleanupPrompt, MatchesGoldenFiles) {
  const std::vector<GoldenCase> cases = {
      {"dictate-taiwan-american", {UtteranceMode::Dictate{}}, "我們明天 meeting 改到三點", {"zh-Hant-TW", "en-US"}, {},
       std::nullopt, ChineseStyle::Written},
      {"translate-english-cantonese-british", {UtteranceMode::Translate{"en"}}, "我哋聽日開會",
       {"yue-Hant-HK", "en-GB"}, {"Kubernetes", "gRPC"}, std::string("Slack"), ChineseStyle::Colloquial},
      {"translate-japanese", {UtteranceMode::Translate{"ja"}}, "see you tomorrow", {"yue-Hant-HK", "en-GB"}, {},
       std::nullopt, ChineseStyle::Colloquial},
      {"command", {UtteranceMode::Command{"Dear team, the build is broken."}}, "make it more polite", {"en-US"},
       {}, std::string("Mail"), ChineseStyle::Colloquial},
      {"ask-without-selection", {UtteranceMode::Ask{}}, "what is the capital of Portugal", {"en-GB"}, {},
       std::nullopt, ChineseStyle::Colloquial},
      {"ask-with-selection", {UtteranceMode::Ask{std::string("SELECT * FROM t;")}}, "what does this do",
       {"en-US", "pt-BR"}, {"SQLite"}, std::nullopt, ChineseStyle::Colloquial},
  };
  // Only the presence of the variable counts: even an empty value switches to update mode. In that
  // mode the files are rewritten and no prompt is compared, so a passing run then says nothing
  // about the prompts.
  const bool update = std::getenv("MURMEL_UPDATE_GOLDEN") != nullptr;
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rows = rows_of(c.languages);
    // Each tag must yield its row, otherwise the golden text would describe fewer languages than
    // the case lists. A failed ASSERT leaves the whole test, so later cases are neither checked
    // nor rewritten.
    ASSERT_EQ(rows.size(), c.languages.size());
    const std::string actual = golden_text(build_cleanup_prompt(c.mode, c.text, rows, c.terms, c.app_name, c.style));
    if (update) {
      // The temporary stream is closed at the end of this statement, which flushes the file before
      // the next case. The data directory must already exist, since opening a stream creates no
      // directories.
      std::ofstream(golden_path(c.name), std::ios::binary) << actual;
      continue;
    }
    EXPECT_EQ(actual, read_file(golden_path(c.name)));
  }
}

// The language block: what sits between its heading and the extras.
std::string rules_block(const std::vector<std::string>& languages, ChineseStyle style) {
  // Terms are empty and there is no app name, so no extras follow the rules and everything after
  // the heading is the block itself.
  const auto prompt = build_cleanup_prompt({UtteranceMode::Dictate{}}, "x", rows_of(languages), {}, std::nullopt, style);
  const std::string heading = "Language rules, applied per sentence:\n";
  const std::size_t at = prompt.instructions.find(heading);
  // A missing heading gives a marker text instead of an empty string, so it can't be mistaken for
  // a block with no content.
  return at == std::string::npos ? std::string("<none>") : prompt.instructions.substr(at + heading.size());
}

TEST(CleanupPrompt, LanguageRules) {
  struct Case {
    std::vector<std::string> languages;
    ChineseStyle style;
    std::string rules;
  };
  // The expected texts also fix the order: the Chinese wording rule comes first, then one rule per
  // distinct language or script in row order, and the spacing rule last. A repeated en-GB gives
  // one line, and the style leaves no trace when no row is Chinese, as with pt-BR and Written.
  const std::vector<Case> cases = {
      {{"zh-Hant-TW", "en-US"},
       ChineseStyle::Written,
       "- Write Chinese as standard written Chinese (書面語): turn Cantonese colloquial words into their standard "
       "written forms (我哋→我們, 佢→他/她, 嘅→的, 咗→了, 唔→不, 喺→在) without changing the meaning.\n"
       "- Chinese sentences use Traditional characters as written in Taiwan and full-width punctuation (，。？！).\n"
       "- English sentences use American spelling (color, organize).\n"
       "- Put one space between Chinese characters and English words or numbers."},
      {{"en-GB", "en-US"},
       ChineseStyle::Colloquial,
       "- English sentences use British spelling (colour, organise).\n"
       "- English sentences use American spelling (color, organize)."},
      {{"en-GB", "en-GB"}, ChineseStyle::Colloquial, "- English sentences use British spelling (colour, organise)."},
      {{"pt-BR"}, ChineseStyle::Written, "- Portuguese (Brazil) text follows pt-BR spelling and punctuation."},
      // Two rows with the same script give one script rule.
      {{"yue-Hant-HK", "zh-Hant-HK"},
       ChineseStyle::AsSpoken,
       "- Keep the speaker's Chinese wording exactly as spoken.\n"
       "- Chinese sentences use Traditional characters as written in Hong Kong and full-width punctuation (，。？！).\n"
       "- Put one space between Chinese characters and English words or numbers."},
      // No known language at all: the block is still there, with one empty entry.
      {{}, ChineseStyle::Colloquial, "- "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.languages));
    EXPECT_EQ(rules_block(c.languages, c.style), c.rules);
  }
}

TEST(CleanupPrompt, ExtrasFollowTheRules) {
  const std::vector<std::string> terms = {"Kubernetes", "gRPC"};
  const auto rows = rows_of({"en-US"});
  const auto with_terms = build_cleanup_prompt({UtteranceMode::Dictate{}}, "x", rows, terms, std::nullopt,
                                               ChineseStyle::Colloquial);
  // The expected ending starts inside the last language rule, which proves that the vocabulary
  // line follows it after a single newline and that nothing comes later.
  EXPECT_TRUE(with_terms.instructions.ends_with(
      "(color, organize).\nVocabulary (spell exactly like this): Kubernetes, gRPC."));

  const auto with_app = build_cleanup_prompt({UtteranceMode::Ask{}}, "x", rows, terms, std::string("Notes"),
                                             ChineseStyle::Colloquial);
  // With both extras present the vocabulary comes before the app line.
  EXPECT_TRUE(with_app.instructions.ends_with(
      "\nVocabulary (spell exactly like this): Kubernetes, gRPC.\n"
      "The text will be inserted into Notes; match its usual register."));

  const auto bare = build_cleanup_prompt({UtteranceMode::Dictate{}}, "x", rows, {}, std::nullopt,
                                         ChineseStyle::Colloquial);
  // Without terms and app name the instructions stop at the last rule, with no empty vocabulary
  // line and no trailing newline.
  EXPECT_TRUE(bare.instructions.ends_with("(color, organize)."));
}

TEST(CleanupPrompt, TranslationTargetIsNamedByTheFirstRowOfItsBase) {
  struct Case {
    std::string target;
    std::vector<std::string> languages;
    std::string name;
  };
  // For "en" the Cantonese row is passed over and en-GB wins over en-US because it comes first.
  // For "zh" the zh-Hans row is taken, and yue-Hant-HK does not count as Chinese here. With no
  // matching row, as for "ja", the target itself is named.
  const std::vector<Case> cases = {
      {"en", {"yue-Hant-HK", "en-GB", "en-US"}, "into en-GB."},
      {"zh", {"en-US", "zh-Hans", "yue-Hant-HK"}, "into zh-Hans."},
      {"ja", {"yue-Hant-HK", "en-GB"}, "into ja."},
      // The base must match exactly.
      {"EN", {"en-US"}, "into EN."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const auto prompt = build_cleanup_prompt({UtteranceMode::Translate{c.target}}, "x", rows_of(c.languages), {},
                                             std::nullopt, ChineseStyle::Colloquial);
    // The full stop in the expected name closes the match, so "into en." would not pass for "into
    // en-GB.".
    EXPECT_NE(prompt.instructions.find("translate the meaning " + c.name), std::string::npos) << prompt.instructions;
  }
}

}  // namespace
}  // namespace murmel
