/*
 * Pins what apply_text_rules returns: the cleaned text, the correction markers found and whether
 * the language model is needed. Tables of input and expected text all run through one
 * parameterised test for fillers and punctuation. Separate tests then combine steps, such as
 * spelling or script conversion with filler removal, and check the model decision against style,
 * length and markers.
 */
#include "core/rules/text_rules.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace murmel {
namespace {

// Makes the tables independent of the default spacing in RulesOptions: spaces between CJK and
// ASCII text stay as the other rules leave them.
RulesOptions keep_spacing() {
  RulesOptions options;
  options.spacing = Spacing::Keep;
  return options;
}

struct RulesCase {
  const char* input;
  const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RulesCase. Without it a failing case would be printed as the raw bytes of two pointers.
void PrintTo(const RulesCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

// Only carries the parameter. Each instantiation below runs the same test body over its own table,
// and its first argument names the group in the test output.
class CleanedText : public testing::TestWithParam<RulesCase> {};

TEST_P(CleanedText, MatchesDictationRules) {
  const auto& c = GetParam();
  EXPECT_EQ(apply_text_rules(c.input, keep_spacing()).text, c.expected) << "input: " << c.input;
}

// The white space around a dropped filler shrinks to one space, while "hello  world", with no
// filler, keeps both of its own. "like" goes only when it fills a whole clause between commas, and
// "嗯好" stays because 嗯 is not a word by itself there.
INSTANTIATE_TEST_SUITE_P(
    Fillers, CleanedText,
    testing::Values(
        // A dropped capitalised opening passes its capital on; a lower-case one does not.
        RulesCase{"Um, so we left.", "So we left."}, RulesCase{"um, so we left.", "so we left."},
        RulesCase{"It works. Um, yes.", "It works. Yes."}, RulesCase{"So, um.", "So."},
        RulesCase{"I went there, you know, yesterday", "I went there, yesterday"},
        RulesCase{"it was, like, huge", "it was, huge"}, RulesCase{"I like it", "I like it"},
        RulesCase{"Uh the plan", "The plan"}, RulesCase{"the uh plan", "the plan"},
        RulesCase{"You know, it works.", "It works."}, RulesCase{"UMM, Hmm, fine", "Fine"},
        RulesCase{"um 3.14 percent", "3.14 percent"}, RulesCase{"hello  world", "hello  world"},
        RulesCase{"hello um  world", "hello world"}, RulesCase{"hello\u3000um world", "hello world"},
        RulesCase{"umbrella um", "umbrella"}, RulesCase{"嗯，我哋走", "我哋走"},
        RulesCase{"呃呃 好", "好"}, RulesCase{"那個，佢嚟咗", "佢嚟咗"}, RulesCase{"嗯好", "嗯好"},
        RulesCase{"um", ""}, RulesCase{"", ""},
        // The capital is the full upper-case mapping of the first character.
        RulesCase{"Um, élan", "Élan"}, RulesCase{"Um, ßo", "SSo"}));

// A comma with no clause left behind it gives way to the mark that follows: "Yes, um!" loses the
// filler and then the comma. "Hello,." has neither a filler nor a space between its marks and
// stays as it is.
INSTANTIATE_TEST_SUITE_P(
    StrayPunctuation, CleanedText,
    testing::Values(RulesCase{"a, , b", "a, b"}, RulesCase{"Hello, .", "Hello."},
                    RulesCase{"Hello,.", "Hello,."}, RulesCase{"Yes, um!", "Yes!"},
                    RulesCase{"好，嗯。", "好。"}, RulesCase{"好、嗯。", "好。"}, RulesCase{"um.", ""}));

// A sentence of fillers alone goes with its own stop; the stop before it stays single.
INSTANTIATE_TEST_SUITE_P(
    FillerSentences, CleanedText,
    testing::Values(RulesCase{"It works. Um.", "It works."}, RulesCase{"Thanks! Uh.", "Thanks!"},
                    RulesCase{"Really? Um?", "Really?"}, RulesCase{"Done. Um! Next.", "Done. Next."},
                    RulesCase{"好。嗯。", "好。"}, RulesCase{"So, um. Uh.", "So."}));

// Words that spell like a filler: a unit after a number, a two-letter abbreviation in capitals, and a
// full stop that starts or sits inside a word.
INSTANTIATE_TEST_SUITE_P(
    WordsThatLookLikeFillers, CleanedText,
    testing::Values(RulesCase{"Use a 5 mm drill bit.", "Use a 5 mm drill bit."},
                    RulesCase{"The ER was full.", "The ER was full."},
                    RulesCase{"10 um wide", "10 um wide"}, RulesCase{"Um, the ER, um.", "The ER."},
                    RulesCase{"Mm, fine", "Fine"}, RulesCase{"UMM, fine", "Fine"},
                    RulesCase{".5 is out", ".5 is out"}, RulesCase{".NET is great", ".NET is great"},
                    RulesCase{"Hello .5", "Hello .5"}, RulesCase{"um .NET", ".NET"}));

// Marks inside numbers and ellipses are left alone. In "3. um 4" one space must remain after the
// filler goes, or the result would read as the number 3.4.
INSTANTIATE_TEST_SUITE_P(
    NumbersAndEllipses, CleanedText,
    testing::Values(RulesCase{"3.14", "3.14"}, RulesCase{"1,000", "1,000"}, RulesCase{"10:30", "10:30"},
                    RulesCase{"wait... what", "wait... what"}, RulesCase{"3. um 4", "3. 4"}));

// An ASCII mark becomes full-width when the text before it is CJK, and the spaces around it go: "好
// ! 走" gives "好！走". The character before decides, so the comma in "OK, 好" stays ASCII.
INSTANTIATE_TEST_SUITE_P(
    CjkPunctuation, CleanedText,
    testing::Values(RulesCase{"我哋去咗, 好開心.", "我哋去咗，好開心。"}, RulesCase{"好...", "好..."},
                    RulesCase{"안녕.", "안녕。"}, RulesCase{"ありがとう!", "ありがとう！"},
                    RulesCase{"好 ! 走", "好！走"}, RulesCase{"好，  我哋", "好，我哋"},
                    RulesCase{"我哋 .", "我哋。"}, RulesCase{"OK, 好", "OK, 好"},
                    RulesCase{"好: 3.14", "好：3.14"}));

TEST(TextRules, SpacingChoiceAppliesAfterThePunctuation) {
  RulesOptions options;
  options.spacing = Spacing::Add;
  EXPECT_EQ(apply_text_rules("用iPhone打字", options).text, "用 iPhone 打字");
  options.spacing = Spacing::Remove;
  // The space after the dropped "um" has to go as well; apply_spacing alone keeps a leading space.
  EXPECT_EQ(apply_text_rules("um 用 iPhone 打字", options).text, "用iPhone打字");
}

// The dropped "Um" passes its capital to "the" while "color" is converted, so one result shows
// both steps.
TEST(TextRules, ConvertsSpellingBeforeTheFillersGo) {
  RulesOptions options = keep_spacing();
  options.english_spelling = EnglishSpelling::Gb;
  EXPECT_EQ(apply_text_rules("Um, the color.", options).text, "The colour.");
}

// 讲错 and 講錯 are both in the marker list, so a search after the conversion would report 講錯 and fail
// the comparison below.
TEST(TextRules, MarkersComeFromTheTextBeforeConversion) {
  RulesOptions options = keep_spacing();
  options.chinese_variant = ChineseVariant::Hk;
  const auto result = apply_text_rules("我讲错了", options);
  EXPECT_EQ(result.text, "我講錯了");
  EXPECT_EQ(result.markers, std::vector<std::string>{"讲错"});
  EXPECT_TRUE(result.needs_model);
}

// The replacement character is EF BF BD in UTF-8. The filler after it is still recognised and
// dropped.
TEST(TextRules, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  EXPECT_EQ(apply_text_rules("a\xff um b", keep_spacing()).text, "a\xEF\xBF\xBD b");
}

// Gives n units, one per word. `extra` is appended as it is, so it has to bring its own leading
// space.
std::string words(int n, const char* extra = "") {
  std::string text;
  for (int i = 0; i < n; ++i) text += i == 0 ? "word" : " word";
  return text + extra;
}

// `text` owns its string because some rows build it with words(); a plain pointer into that
// temporary would dangle.
struct ModelCase {
  ChineseStyle style;
  std::string text;
  bool needs_model;
};

// For Colloquial and Written, more than 24 units or a marker calls for the model. Written also
// does so for colloquial characters: 佢哋走咗 holds 佢, 哋 and 咗, while 他們走了 holds none. The AsSpoken
// rows stay without the model despite 40 units or a marker.
TEST(TextRules, NeedsModelByStyleUnitsAndMarkers) {
  const ModelCase cases[] = {
      {ChineseStyle::Colloquial, words(24), false},
      {ChineseStyle::Colloquial, words(25), true},
      // Units are counted after the fillers went.
      {ChineseStyle::Colloquial, words(24, " um"), false},
      {ChineseStyle::Colloquial, "scratch that now", true},
      {ChineseStyle::Colloquial, "佢哋走咗", false},
      {ChineseStyle::Written, "佢哋走咗", true},
      {ChineseStyle::Written, "他們走了", false},
      {ChineseStyle::Written, words(25), true},
      {ChineseStyle::Written, "I mean yes", true},
      {ChineseStyle::AsSpoken, words(40), false},
      {ChineseStyle::AsSpoken, "佢哋走咗 scratch that", false},
  };
  for (const auto& c : cases) {
    RulesOptions options;
    options.chinese_style = c.style;
    // Set here so that the rows with 24 and 25 words lie on either side of the limit, whatever the
    // default is.
    options.short_utterance_units = 24;
    EXPECT_EQ(apply_text_rules(c.text, options).needs_model, c.needs_model)
        << c.text << " style " << static_cast<int>(c.style);
  }
}

// The markers come in list order, not text order: "i mean" precedes "sorry" although it is spoken
// later.
TEST(TextRules, ResultListsTheMarkersFound) {
  EXPECT_EQ(apply_text_rules("Sorry, I mean Tuesday", RulesOptions{}).markers,
            (std::vector<std::string>{"i mean", "sorry"}));
  // Lower-cased, this does contain "i mean", but the letter that follows rules the match out.
  EXPECT_TRUE(apply_text_rules("I meaning", RulesOptions{}).markers.empty());
}

}  // namespace
}  // namespace murmel
