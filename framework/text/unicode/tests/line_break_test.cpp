#include "framework/text/unicode/line_break.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string_view>
#include <utility>
#include <string>
#include <vector>

#include "framework/base/utf8.h"
#include "framework/text/unicode/grapheme.h"
#include "framework/text/unicode/tests/break_test_file.h"

namespace {

using vesk_text::BreakOpportunity;

// At every code point boundary inside the text where a grapheme cluster starts, the Unicode file's
// answer (÷ or ×) and whether an opportunity is reported there agree.
TEST(LineBreakConformance, AgreesAtEveryClusterStart) {
  const auto cases = vesk_text_test::read_break_cases("LineBreakTest");
  ASSERT_GT(cases.size(), 10000u);
  std::size_t failures = 0;
  for (const auto& c : cases) {
    const auto found = vesk_text::line_break_opportunities(c.text);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.back(), (BreakOpportunity{c.text.size(), vesk_text::kBreakMandatory})) << c.line;
    std::set<std::size_t> reported;
    for (const auto& o : found) reported.insert(o.offset);
    std::set<std::size_t> starts;
    vesk_text::for_each_grapheme(c.text, [&](std::size_t start, std::size_t) { starts.insert(start); });
    for (std::size_t k = 1; k + 1 < c.offsets.size(); ++k) {
      const std::size_t at = c.offsets[k];
      if (!starts.contains(at)) continue;
      if (reported.contains(at) != c.breaks[k]) {
        ADD_FAILURE() << c.line << " at byte " << at;
        if (++failures > 20) return;
        break;
      }
    }
  }
}

struct OpportunityCase {
  const char* name;
  std::string text;
  std::vector<BreakOpportunity> expected;
};

TEST(LineBreakOpportunities, Table) {
  const std::vector<OpportunityCase> cases = {
      {"empty text", "", {{0, 2}}},
      {"one word", "word", {{4, 2}}},
      {"line feed", "a\nb", {{2, 2}, {3, 2}}},
      {"CR LF", "a\r\nb", {{3, 2}, {4, 2}}},
      {"two spaces", "ab  cd", {{4, 1}, {6, 2}}},
      {"combining acute", "e\u0301", {{3, 2}}},
      {"skin tone", "\U0001F44D\U0001F3FD", {{8, 2}}},
      {"one flag", "\U0001F1E9\U0001F1EA", {{8, 2}}},
      {"two flags", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", {{8, 1}, {16, 2}}},
      {"Thai letters", "\u0E01\u0E02\u0E03", {{9, 2}}},
      {"Thai vowel mark", "\u0E01\u0E31\u0E02", {{9, 2}}},
      {"ideographs", "\u4E2D\u6587", {{3, 1}, {6, 2}}},
      {"mandatory at the end of a line feed text", "a\n", {{2, 2}}},
  };
  for (const auto& c : cases) EXPECT_EQ(vesk_text::line_break_opportunities(c.text), c.expected) << c.name;
}

TEST(LineBreakOpportunities, MarksAttachAndKeepNoAction) {
  const auto entries = vesk_text::scan_break_opportunities("a \u0301b");
  ASSERT_EQ(entries.size(), 4u);
  // A mark after a space stands alone as a letter (LB10) but shares the space's cluster.
  EXPECT_EQ(entries[2].action, vesk_text::kBreakAllowed);
  EXPECT_FALSE(entries[2].starts_cluster);
  EXPECT_EQ(entries[2].width_class, 0u);
  EXPECT_EQ(entries[3].action, vesk_text::kBreakProhibited);
  EXPECT_TRUE(vesk_text::scan_break_opportunities("").empty());
}

TEST(LineBreakClass, ResolvedClasses) {
  EXPECT_EQ(static_cast<int>(vesk_text::resolved_line_break_class(0x3041)), 32);  // CJ becomes NS
  EXPECT_EQ(static_cast<int>(vesk_text::resolved_line_break_class(0x00A7)), 3);   // AI becomes AL
  EXPECT_EQ(static_cast<int>(vesk_text::resolved_line_break_class(0x0E01)), 3);   // SA letter becomes AL
  EXPECT_EQ(static_cast<int>(vesk_text::resolved_line_break_class(0x0E31)), 13);  // SA mark becomes CM
  EXPECT_EQ(vesk_text::resolved_line_break_class(0xE000), vesk_text::LineBreakClass::AL);  // XX
  EXPECT_EQ(vesk_text::line_break_class(0x0E01), vesk_text::LineBreakClass::SA);
  EXPECT_EQ(vesk_text::line_break_class(0x3041), vesk_text::LineBreakClass::CJ);
}

struct WrapCase {
  const char* name;
  std::string text;
  std::uint32_t max;
  std::vector<std::string> expected;
};

TEST(BreakLines, Table) {
  const std::vector<WrapCase> cases = {
      {"three words at 7", "aaaaa bbbbb ccccc", 7, {"aaaaa", "bbbbb", "ccccc"}},
      {"three words at 5: the spaces hang", "aaaaa bbbbb ccccc", 5, {"aaaaa", "bbbbb", "ccccc"}},
      {"leading space at 5", " aaaaa", 5, {"", "aaaaa"}},
      {"long word", "abcdefgh", 3, {"abc", "def", "gh"}},
      {"long word keeps a cluster whole", "e\u0301e\u0301e\u0301", 2, {"e\u0301e\u0301", "e\u0301"}},
      {"one line feed at the end", "ab\n", 10, {"ab"}},
      {"two line feeds at the end", "ab\n\n", 10, {"ab", ""}},
      {"CR LF", "ab\r\ncd", 10, {"ab", "cd"}},
      {"empty text", "", 10, {""}},
      {"wide characters count two", "\u4E2D\u4E2D\u4E2D", 4, {"\u4E2D\u4E2D", "\u4E2D"}},
      {"combining marks count none", "e\u0301e\u0301e\u0301 x", 3, {"e\u0301e\u0301e\u0301", "x"}},
      {"fits", "ab cd", 5, {"ab cd"}},
      {"a maximum of 0 still progresses", "ab", 0, {"a", "b"}},
      {"a cluster wider than the line", "\u4E2D", 1, {"\u4E2D"}},
  };
  for (const auto& c : cases) EXPECT_EQ(vesk_text::break_lines(c.text, c.max), c.expected) << c.name;
}

}  // namespace

namespace {

// Text that is not valid UTF-8 breaks no rule of the functions' own: every answer stays inside the
// text and the scans end.
TEST(MalformedText, AnswersStayInsideTheText) {
  const std::string texts[] = {"\xF0\x9F", "a\xC3", "\xFF\xFE\xFD", "\x80\x80 b", std::string("x\0y", 3)};
  for (const auto& text : texts) {
    for (const auto& o : vesk_text::line_break_opportunities(text)) EXPECT_LE(o.offset, text.size());
    for (const auto& line : vesk_text::break_lines(text, 1)) EXPECT_LE(line.size(), text.size());
    vesk_text::for_each_grapheme(text, [&](std::size_t start, std::size_t end) {
      EXPECT_LT(start, end);
      EXPECT_LE(end, text.size());
    });
    EXPECT_LE(vesk_text::next_grapheme_boundary(text, 0), text.size());
    EXPECT_LE(vesk_text::prev_grapheme_boundary(text, text.size()), text.size());
  }
}

}  // namespace

namespace {

// A code point of every Line_Break class, and the code points that rules single out by their own
// properties: quotation marks of each direction and width, the hyphen, the dotted circle, an
// unassigned pictograph, East Asian wide brackets, a joiner and a combining mark.
std::vector<char32_t> one_of_every_class() {
  std::vector<char32_t> out;
  std::vector<bool> seen(vesk_text::kLineBreakClassCount, false);
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const auto cls = static_cast<std::size_t>(vesk_text::line_break_class(c));
    if (seen[cls]) continue;
    seen[cls] = true;
    out.push_back(c);
  }
  const char32_t singled_out[] = {0x00AB, 0x00BB, 0x2018, 0x2019, 0x201C, 0x300C, 0x2010, 0x25CC, 0x1FFFD,
                                  0xFF08, 0xFF09, 0x3000, 0x200D, 0x0301, 0x0E31, 0x1F3FB, 0x1F1E6};
  out.insert(out.end(), std::begin(singled_out), std::end(singled_out));
  return out;
}

// The opportunities read off the tables are the pair rules' own, for every three code points of
// the list in a row, bare and with spaces between the first two, the last two or both.
TEST(LineBreakOpportunities, TablesAgreeWithThePairRules) {
  const std::vector<char32_t> points = one_of_every_class();
  const std::pair<std::string_view, std::string_view> gaps[] = {{"", ""}, {" ", ""}, {"  ", ""}, {"", " "}, {" ", " "}};
  std::size_t failures = 0;
  std::string text;
  for (const char32_t x : points) {
    for (const char32_t y : points) {
      for (const char32_t z : points) {
        for (const auto& [first_gap, second_gap] : gaps) {
          text.clear();
          vesk::append_utf8(text, x);
          text += first_gap;
          vesk::append_utf8(text, y);
          text += second_gap;
          vesk::append_utf8(text, z);
          if (vesk_text::line_break_opportunities(text) != vesk_text::line_break_opportunities_by_rules(text)) {
            ADD_FAILURE() << std::hex << "U+" << std::uint32_t{x} << " U+" << std::uint32_t{y} << " U+"
                          << std::uint32_t{z} << " gaps of " << first_gap.size() << " and " << second_gap.size();
            if (++failures > 20) return;
          }
        }
      }
    }
  }
}

}  // namespace
