/*
 * Checks how a text becomes lines: cleaned and cased, wrapped to a width, held to a line limit,
 * then optionally evened out. One table of cases runs twice, first on estimated widths and then
 * through real faces, so its widths are measured at run time from the lines a case expects. The
 * tests after it take the balanced and pretty modes and the helpers below them one at a time,
 * often asserting the plain greedy wrap first so that a changed measure fails at the premise. The
 * last test covers the key that tells two wrap requests apart, which goes by the text's storage
 * and the floats' bits.
 */
#include "framework/ui/layout/text/text_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "framework/ui/layout/text/text_lines_key.h"
#include "framework/ui/measure/measure_slot.h"
#include "framework/ui/measure/tests/real_fonts.h"
#include "framework/ui/measure/text_measure.h"

namespace vesk_ui {
namespace {

// No font stack is installed, so every width is the font-less estimate: deterministic, and taken
// from the lines a case expects rather than from numbers written here.
vesk_text::FontRequest font(float size = 16) {
  // Weight, family and the rest keep their defaults, so a width from `width_of` and a wrap at the
  // same size describe the same face.
  vesk_text::FontRequest request;
  request.size = size;
  return request;
}

// A limit of exactly this width still holds the text: "aaaaaaaa" at `width_of("aaa")` wraps as
// aaa, aaa, aa. Cases use that to stand right on the edge, where one more cluster no longer fits.
float width_of(std::string_view text, float size = 16) { return measure_text_run(text, font(size)).width; }

// An empty optional leaves its property unset, which is not the same as naming a value:
// `props_with({}, WhiteSpace::Normal)` collapses white space, while unset properties keep the two
// leading spaces of "  a".
TextProperties props_with(std::optional<TextCase> text_case, std::optional<WhiteSpace> white_space = std::nullopt,
                          std::optional<TextWrap> wrap = std::nullopt) {
  TextProperties props;
  props.text_case = text_case;
  props.white_space = white_space;
  props.wrap = wrap;
  return props;
}

// Wide enough at size 16 that the table's texts break at line feeds alone.
constexpr float kWide = 10000;
constexpr std::uint32_t kNoLimit = std::numeric_limits<std::uint32_t>::max();

// The table's widths come from the measure in use, so it holds for every font a window can have.
void check_text_lines_table() {
  // `lines` is the whole expected result. Empty text gives one empty line, `{""}`, and not an
  // empty list.
  struct Case {
    const char* what;
    std::string text;
    float width;
    std::uint32_t max_lines;
    TextProperties props;
    TextLines lines;
  };
  // The punctuation cases are cut one cluster short. In "aaaa," at the width of "aaaa" the comma
  // does not fit and may not start a line, so the last letter goes down with it: "aaa", "a,". In
  // "aa(a," that move would leave "aa(" ending in an opening bracket, so the bracket follows:
  // "aa", "(a,". In "(a," the same chain would leave nothing behind, so the line overflows
  // instead. Where wrapping applies, a width of 0 acts as the font size.
  const Case cases[] = {
      {"empty text", "", kWide, kNoLimit, {}, {""}},
      {"max_lines 0", "any text", kWide, 0, {}, {""}},
      {"an empty line between two line feeds", "a\n\nb", kWide, kNoLimit, {}, {"a", "", "b"}},
      {"a trailing line feed", "a\n", kWide, kNoLimit, {}, {"a", ""}},
      {"CR LF is one line feed", "a\r\nb", kWide, kNoLimit, {}, {"a", "b"}},
      {"a lone CR goes", "a\rb", kWide, kNoLimit, {}, {"ab"}},
      {"Normal collapses white space", "  a \n b  ", kWide, kNoLimit, props_with({}, WhiteSpace::Normal), {"a b"}},
      {"PreWrap keeps it", " a  b", kWide, kNoLimit, props_with({}, WhiteSpace::PreWrap), {" a  b"}},
      {"white space at a paragraph start stays", "  a", kWide, kNoLimit, {}, {"  a"}},
      {"a word wider than the line breaks between clusters", "aaaaaaaa", width_of("aaa"), kNoLimit, {},
       {"aaa", "aaa", "aa"}},
      {"at least one cluster per line", "\u4E00\u4E01", 0, kNoLimit, {}, {"\u4E00", "\u4E01"}},
      {"a combining mark stays with its letter", "e\u0301e\u0301", 0, kNoLimit, {}, {"e\u0301", "e\u0301"}},
      {"white space at a break goes", "aaa bbb", std::max(width_of("aaa"), width_of("bbb")), kNoLimit, {},
       {"aaa", "bbb"}},
      {"a comma takes the last cluster down", "aaaa,", width_of("aaaa"), kNoLimit, {}, {"aaa", "a,"}},
      {"a closing bracket takes it down", "aaaa)", width_of("aaaa"), kNoLimit, {}, {"aaa", "a)"}},
      {"an exclamation mark takes it down", "aaaa!", width_of("aaaa"), kNoLimit, {}, {"aaa", "a!"}},
      {"an opening bracket at the line end goes down", "aa(b", width_of("aa("), kNoLimit, {}, {"aa", "(b"}},
      {"and with a comma after the bracket's letter", "aa(a,", width_of("aa(a"), kNoLimit, {}, {"aa", "(a,"}},
      {"a move that would empty the line overflows", "(a,", width_of("(a"), kNoLimit, {}, {"(a,"}},
      {"max_lines 1 truncates with an ellipsis", "aaaaaa bbbbbb", width_of("aaaa\u2026"), 1, {}, {"aaaa\u2026"}},
      {"a truncated line that fits still gains the ellipsis", "a\nb", kWide, 1, {}, {"a\u2026"}},
      {"the ellipsis alone when no cluster fits with it", "a\nb", 0, 1, {}, {"\u2026"}},
      {"paragraph limits", "a\nb\nc", kWide, 2, {}, {"a", "b\u2026"}},
      {"a paragraph ending in its own ellipsis keeps the rest", "wait\u2026\nmore", kWide, kNoLimit, {},
       {"wait\u2026", "more"}},
      {"a truncated last paragraph ends in one ellipsis", "a\nbbbbbb", width_of("bbbb\u2026"), 2, {},
       {"a", "bbbb\u2026"}},
      {"NoWrap ignores the width", "aaa bbb ccc", 0, kNoLimit, props_with({}, WhiteSpace::NoWrap), {"aaa bbb ccc"}},
      {"NoWrap honours max_lines 0", "aaa", 0, 0, props_with({}, WhiteSpace::NoWrap), {""}},
      {"Upper", "stra\u00DFe", kWide, kNoLimit, props_with(TextCase::Upper), {"STRASSE"}},
      {"Lower with the final sigma", "\u039F\u0394\u039F\u03A3", kWide, kNoLimit, props_with(TextCase::Lower),
       {"\u03BF\u03B4\u03BF\u03C2"}},
      {"Lower keeps a medial sigma", "\u03A3\u039F\u03A3 A", kWide, kNoLimit, props_with(TextCase::Lower),
       {"\u03C3\u03BF\u03C2 a"}},
      {"Capitalize after a quote leaves the letter", "\u00ABhello\u00BB world", kWide, kNoLimit,
       props_with(TextCase::Capitalize), {"\u00ABhello\u00BB World"}},
      {"Capitalize takes the full mapping", "\u00DFa b\u00C9 3d \u00E9t\u00E9", kWide, kNoLimit,
       props_with(TextCase::Capitalize), {"SSa B\u00C9 3d \u00C9t\u00E9"}},
      {"text that is not UTF-8 is wrapped as its lossy form", "a\x80\x80z", kWide, kNoLimit, {},
       {"a\uFFFD\uFFFDz"}},
  };
  // The size stays at the default 16 here, the one `width_of` used for the case widths; another
  // size would put the cuts elsewhere.
  for (const Case& c : cases) {
    EXPECT_EQ(text_lines(c.text, font(), c.max_lines, c.props, c.width), c.lines) << c.what;
  }
}

TEST(TextLines, Table) {
  // A stack left installed by another test would turn this into a second run of the real-face test
  // and leave the estimate untested.
  ASSERT_FALSE(*MeasureSlot::read());
  check_text_lines_table();
}

// As the windowed program lays text out: in a real face, where each character has its own width.
class TextLinesInRealFaces : public testing::WithRealFonts {};

TEST_F(TextLinesInRealFaces, Table) {
  // Without a stack the table would still pass, on estimates, and show nothing about real faces.
  ASSERT_TRUE(*MeasureSlot::read());
  check_text_lines_table();
}

// The wrap raises a smaller width to the font size: at size 40, widths of 10 and -40 give the
// lines of 40.
TEST(TextLines, AWidthBelowTheFontSizeIsTheFontSize) {
  const std::string text = "aa bb cc dd";
  for (float size : {16.0f, 40.0f}) {
    const TextLines at_size = wrap_text_lines(text, size, font(size), kNoLimit);
    // With a single line the comparisons below would hold whatever the width did.
    EXPECT_GT(at_size.size(), 1u);
    EXPECT_EQ(wrap_text_lines(text, size / 4, font(size), kNoLimit), at_size);
    EXPECT_EQ(wrap_text_lines(text, -size, font(size), kNoLimit), at_size);
  }
  // Without a size the width alone counts: every cluster on a line of its own.
  EXPECT_EQ(wrap_text_lines("ab", 0, font(std::nanf("")), kNoLimit), (TextLines{"a", "b"}));
}

TEST(TextLines, NoWrapTruncatesPastItsWidth) {
  // At a size this large three words are wider than the no-wrap width.
  const float size = 10000;
  // These two pin `kNoWrapWidth` between one word with the ellipsis and two words, which is what
  // the expected lines rest on. The width of 0 passed below is ignored.
  ASSERT_GT(width_of("aaaaaaa aaaaaaa", size), kNoWrapWidth);
  ASSERT_LE(width_of("aaaaaaa \u2026", size), kNoWrapWidth);
  const TextProperties no_wrap = props_with({}, WhiteSpace::NoWrap);
  // The cut falls after the space, and the space stays in front of the ellipsis.
  EXPECT_EQ(text_lines("aaaaaaa aaaaaaa aaaaaaa", font(size), 1, no_wrap, 0), (TextLines{"aaaaaaa \u2026"}));
  // With room for five lines nothing is truncated, and the three words take a line each.
  EXPECT_EQ(text_lines("aaaaaaa aaaaaaa aaaaaaa", font(size), 5, no_wrap, 0).size(), 3u);
}

// Balancing looks for a narrower width that keeps the greedy line count. Five words wrap greedily
// as four and one; narrowed until three words just fit, they wrap as three and two. Any narrower
// and they would need a third line. The first line loses its trailing space because the narrowed
// width has no room for it.
TEST(TextLines, BalanceEvensTheLinesOut) {
  const std::string text = "aaa aaa aaa aaa aaa";
  const float width = width_of("aaa aaa aaa aaa ");
  const TextLines greedy = wrap_text_lines(text, width, font(), kNoLimit);
  ASSERT_EQ(greedy, (TextLines{"aaa aaa aaa aaa ", "aaa"}));
  const TextProperties balance = props_with({}, {}, TextWrap::Balance);
  EXPECT_EQ(text_lines(text, font(), kNoLimit, balance, width), (TextLines{"aaa aaa aaa", "aaa aaa"}));
  // Not for fewer than two lines, nor when the line count reaches the limit.
  EXPECT_EQ(text_lines(text, font(), 2, balance, width), greedy);
  // Both words fit on one line, so there is nothing to even out.
  EXPECT_EQ(text_lines("aaa aaa", font(), kNoLimit, balance, width), (TextLines{"aaa aaa"}));
  // It never changes the number of lines.
  for (float w : {width_of("aaa"), width_of("aaa aaa"), width_of("aaa aaa aaa")}) {
    // The three widths give five, three and two lines, so the count is checked where balancing has
    // much, little and no room to move words.
    EXPECT_EQ(text_lines(text, font(), kNoLimit, balance, w).size(), wrap_text_lines(text, w, font(), kNoLimit).size())
        << w;
  }
}

// When the last line holds a single word, a narrower wrap is tried, and it is taken if the line
// count stays the same and the last line gains a second word.
TEST(TextLines, PrettyAvoidsALoneLastWord) {
  const TextProperties pretty = props_with({}, {}, TextWrap::Pretty);
  const std::string text = "aaa aaa aaa aaa aaa";
  const float width = width_of("aaa aaa aaa aaa ");
  ASSERT_EQ(wrap_text_lines(text, width, font(), kNoLimit), (TextLines{"aaa aaa aaa aaa ", "aaa"}));
  // The first line keeps its trailing space, so the width settled on is wider than the one
  // balancing finds for the same text.
  EXPECT_EQ(text_lines(text, font(), kNoLimit, pretty, width), (TextLines{"aaa aaa aaa ", "aaa aaa"}));

  // Two words on the last line already: the first wrap stays.
  const float three = width_of("aaa aaa aaa ");
  // At this width the greedy wrap is already three words and two.
  const TextLines kept = wrap_text_lines(text, three, font(), kNoLimit);
  ASSERT_TRUE(last_line_has_two_words(kept));
  EXPECT_EQ(text_lines(text, font(), kNoLimit, pretty, three), kept);

  // The narrower test wrap gives another line count: the first wrap stays.
  const std::string long_word = "aaaaa aaa";
  const float word = width_of("aaaaa");
  const TextLines first = wrap_text_lines(long_word, word, font(), kNoLimit);
  ASSERT_EQ(first, (TextLines{"aaaaa", "aaa"}));
  // The limit of 3 is one more than the two lines wanted, which is enough to see that the narrowed
  // wrap breaks "aaaaa" and needs another line.
  ASSERT_EQ(wrap_text_lines(long_word, kPrettyNarrowing * word, font(), 3).size(), 3u);
  EXPECT_EQ(text_lines(long_word, font(), kNoLimit, pretty, word), first);
  // Even at the cost of breaking a word when the narrower wrap keeps the count.
  const std::string longer = "aaaaaaaaaaaa aaa";
  const float longer_width = width_of("aaaaaaaaaaaa");
  ASSERT_EQ(wrap_text_lines(longer, longer_width, font(), kNoLimit), (TextLines{"aaaaaaaaaaaa", "aaa"}));
  // The narrowed width cuts the tail off the long word, and that tail shares the second line with
  // "aaa". Where the cut falls depends on the measure, so just the two words are checked.
  EXPECT_TRUE(last_line_has_two_words(text_lines(longer, font(), kNoLimit, pretty, longer_width)));
  // Nor at the line limit.
  EXPECT_EQ(text_lines(text, font(), 2, pretty, width), (TextLines{"aaa aaa aaa aaa ", "aaa"}));
}

TEST(TextLines, BisectionKeepsItsLastAcceptedCandidate) {
  const std::string text = "aaa aaa aaa aaa aaa";
  const float width = width_of("aaa aaa aaa aaa ");
  // No candidate is accepted, so the result is empty and the caller has to keep its own lines.
  EXPECT_FALSE(bisect_wrap_width(text, font(), 2, [](const TextLines&) { return false; }, width, 0));
  int calls = 0;
  const auto counted = [&](const TextLines&) {
    ++calls;
    return true;
  };
  // Accepting each candidate lets the search narrow as far as two lines allow, which ends at the
  // balanced lines.
  const auto balanced = bisect_wrap_width(text, font(), 2, counted, width, 0);
  ASSERT_TRUE(balanced);
  EXPECT_EQ(*balanced, (TextLines{"aaa aaa aaa", "aaa aaa"}));
  // The predicate is asked only of candidates with the wanted line count.
  EXPECT_GT(calls, 0);
  // Each step wraps once and asks the predicate at most once.
  EXPECT_LE(calls, kWrapBisectionSteps);
}

TEST(TextLines, TwoWords) {
  struct Case {
    std::string text;
    bool two;
  };
  // White space between two visible parts makes two words, and the ideographic and no-break spaces
  // count as such. A hyphen does not, even though a line may break there.
  const Case cases[] = {
      {"", false}, {"  ", false}, {"a", false}, {" a ", false}, {"a b", true}, {"a\u3000b", true}, {"a\u00A0b", true},
      {"a-b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(has_two_words(c.text), c.two) << c.text;
  // A wrap without lines has no last line, and the answer is false rather than a read past the
  // end.
  EXPECT_FALSE(last_line_has_two_words({}));
  EXPECT_TRUE(last_line_has_two_words({"a", "b c"}));
}

// Clusters are dropped from the end until the rest fits together with the ellipsis. The ellipsis
// itself is never dropped, so at width 0 it stands alone and overflows.
TEST(TextLines, EllipsizeLine) {
  const float width = width_of("abc\u2026");
  EXPECT_EQ(ellipsize_line("abcdef", font(), width), "abc\u2026");
  EXPECT_EQ(ellipsize_line("ab", font(), width), "ab\u2026");
  EXPECT_EQ(ellipsize_line("", font(), width), "\u2026");
  EXPECT_EQ(ellipsize_line("abc", font(), 0), "\u2026");
}

TEST(TextLines, LineLimit) {
  TextLines lines{"a"};
  bool truncated = false;
  push_line_limited(lines, "b", 2, truncated);
  EXPECT_EQ(lines, (TextLines{"a", "b"}));
  EXPECT_FALSE(truncated);
  // The list is full: "c" is dropped, and the flag is the one trace of it.
  push_line_limited(lines, "c", 2, truncated);
  EXPECT_EQ(lines, (TextLines{"a", "b"}));
  EXPECT_TRUE(truncated);

  // Placing stops when the line it would start is beyond the limit.
  TextLines placed;
  std::string current;
  truncated = false;
  // "aaa" fills the one line allowed, and the next letter would need a second, so placing reports
  // false with letters left over.
  EXPECT_FALSE(place_graphemes("aaaaaa", current, placed, font(), 1, width_of("aaa"), truncated));
  EXPECT_EQ(placed, (TextLines{"aaa"}));
  EXPECT_TRUE(truncated);
  // The line in progress, the finished lines and the flag are carried in and changed by the call,
  // so each is reset before the next one.
  current.clear();
  placed.clear();
  truncated = false;
  EXPECT_TRUE(place_graphemes("aaaaaa", current, placed, font(), 3, width_of("aaa"), truncated));
  EXPECT_EQ(placed, (TextLines{"aaa"}));
  // The last piece stays in `current` and is not pushed, so that the caller can go on filling that
  // line or finish it.
  EXPECT_EQ(current, "aaa");
  EXPECT_FALSE(truncated);
}

TEST(TextLinesDeathTest, ACutInsideACharacterStops) {
  // The text is three bytes, "a" and then two for the accented letter, so 1 and 3 are boundaries
  // and 2 falls inside the letter. A cut at the full length is allowed and leaves an empty suffix.
  EXPECT_EQ(checked_prefix("a\u00E9", 1), "a");
  EXPECT_EQ(checked_suffix("a\u00E9", 3), "");
  EXPECT_DEATH(checked_prefix("a\u00E9", 2), "text lines: byte 2 of a line of 3 bytes is not a character boundary");
  EXPECT_DEATH(checked_suffix("a\u00E9", 2), "text lines: byte 2 of a line of 3 bytes is not a character boundary");
}

TEST(TextLinesKey, IdentityAndBitPatterns) {
  const std::string one = "same";
  const std::string two = "same";
  const TextProperties props;
  // The text comes in by reference because the key identifies its storage. Taken by value, each
  // call would key a temporary copy, and even the same string would not match itself.
  const auto key = [&](const std::string& text, float width) {
    return text_lines_key(text, font(), width, 3, props);
  };
  EXPECT_TRUE(text_lines_key_eq(key(one, 100), key(one, 100)));
  // Equal bytes in two strings are two texts to the key.
  EXPECT_FALSE(text_lines_key_eq(key(one, 100), key(two, 100)));
  // The two zeros compare equal as floats but differ in the sign bit. NaN is the reverse: never
  // equal to itself as a float, yet equal here when the bits match.
  EXPECT_FALSE(text_lines_key_eq(key(one, 0.0f), key(one, -0.0f)));
  const float nan = std::nanf("");
  EXPECT_TRUE(text_lines_key_eq(key(one, nan), key(one, nan)));
  EXPECT_FALSE(text_lines_key_eq(key(one, nan), key(one, -nan)));
  // A shorter view of the same bytes is another text.
  EXPECT_FALSE(text_lines_key_eq(text_lines_key(std::string_view(one).substr(0, 3), font(), 100, 3, props),
                                 key(one, 100)));

  // Every other field counts.
  const TextLinesKey base = key(one, 100);
  // Changes one field of a copy of the base key. The new value must differ from the base's, such
  // as a limit of 4 against 3, or the check would fail for a field that is compared correctly.
  const auto differs = [&](auto change) {
    TextLinesKey changed = base;
    change(changed);
    return !text_lines_key_eq(base, changed);
  };
  EXPECT_TRUE(differs([](TextLinesKey& k) { k.size_bits = std::bit_cast<std::uint32_t>(-16.0f); }));
  EXPECT_TRUE(differs([](TextLinesKey& k) { k.weight = 700; }));
  EXPECT_TRUE(differs([](TextLinesKey& k) { k.italic = 1; }));
  EXPECT_TRUE(differs([](TextLinesKey& k) { k.tabular = 1; }));
  EXPECT_TRUE(differs([](TextLinesKey& k) { k.family_key = 7; }));
  EXPECT_TRUE(differs([](TextLinesKey& k) { k.max_lines = 4; }));
  EXPECT_TRUE(differs([](TextLinesKey& k) { k.props.align = TextAlign::End; }));
  // This flag is separate from the font's `tabular` above, and either one alone makes another key.
  EXPECT_TRUE(differs([](TextLinesKey& k) { k.props.tabular_figures = true; }));
}

}  // namespace
}  // namespace vesk_ui
