#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/utf8.h"
#include "framework/text/unicode/grapheme.h"
#include "framework/text/unicode/tests/break_test_file.h"
#include "framework/text/unicode/word_bounds.h"

namespace {

using vesk_text_test::BreakCase;
using vesk_text_test::expected_boundaries;
using vesk_text_test::read_break_cases;

std::vector<std::size_t> cluster_boundaries(std::string_view text) {
  std::vector<std::size_t> out{0};
  vesk_text::for_each_grapheme(text, [&](std::size_t, std::size_t end) { out.push_back(end); });
  return out;
}

TEST(GraphemeConformance, EveryLineOfTheUnicodeFile) {
  const auto cases = read_break_cases("GraphemeBreakTest");
  ASSERT_GT(cases.size(), 500u);
  for (const auto& c : cases) {
    EXPECT_EQ(cluster_boundaries(c.text), expected_boundaries(c)) << c.line;
  }
}

// The next and previous boundary from every code point boundary, over the text split into two
// pieces at every code point boundary, against the boundaries of the whole text.
TEST(GraphemeConformance, TwoPiecesGiveTheBoundariesOfTheJoinedText) {
  for (const auto& c : read_break_cases("GraphemeBreakTest")) {
    const auto expected = expected_boundaries(c);
    for (std::size_t split : c.offsets) {
      const vesk_text::SplitText text{std::string_view(c.text).substr(0, split),
                                      std::string_view(c.text).substr(split)};
      for (std::size_t pos : c.offsets) {
        const auto after = std::upper_bound(expected.begin(), expected.end(), pos);
        const std::size_t next = after == expected.end() ? c.text.size() : *after;
        const auto before = std::lower_bound(expected.begin(), expected.end(), pos);
        const std::size_t prev = before == expected.begin() ? 0 : *(before - 1);
        ASSERT_EQ(vesk_text::next_grapheme_boundary(text, pos), next) << c.line << " split " << split << " at " << pos;
        ASSERT_EQ(vesk_text::prev_grapheme_boundary(text, pos), prev) << c.line << " split " << split << " at " << pos;
      }
    }
  }
}

// Random texts of the code points that the rules look back over (marks, joiners, regional
// indicators, Indic conjuncts, Hangul, prepended and spacing marks): a query from any position of
// any split gives the boundaries of one pass over the whole text.
TEST(GraphemeBoundaries, QueriesFromAnyPositionAgreeWithOnePass) {
  const char32_t pool[] = {U'a',   U'\r',  U'\n',  0x0301, 0x200D, 0x1F1E6, 0x1F600, 0x0915, 0x094D,
                           0x093C, 0x1100, 0x1161, 0x11A8, 0xAC00, 0x0600,  0x0903,  0x0001, 0x2764};
  std::mt19937 random(20240916);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    std::vector<std::size_t> offsets{0};
    const std::size_t length = 1 + random() % 14;
    for (std::size_t k = 0; k < length; ++k) {
      vesk::append_utf8(text, pool[random() % std::size(pool)]);
      offsets.push_back(text.size());
    }
    const auto expected = cluster_boundaries(text);
    for (std::size_t split : offsets) {
      const vesk_text::SplitText pieces{std::string_view(text).substr(0, split), std::string_view(text).substr(split)};
      for (std::size_t pos : offsets) {
        const auto after = std::upper_bound(expected.begin(), expected.end(), pos);
        const auto before = std::lower_bound(expected.begin(), expected.end(), pos);
        ASSERT_EQ(vesk_text::next_grapheme_boundary(pieces, pos), after == expected.end() ? text.size() : *after)
            << "round " << round << " split " << split << " at " << pos;
        ASSERT_EQ(vesk_text::prev_grapheme_boundary(pieces, pos), before == expected.begin() ? 0 : *(before - 1))
            << "round " << round << " split " << split << " at " << pos;
      }
    }
  }
}

TEST(GraphemeBoundaries, PastTheEndAndLongClusters) {
  const std::string text = "e\u0301\u0301x";  // one cluster of a letter and two marks, then x
  EXPECT_EQ(vesk_text::next_grapheme_boundary(text, 0), 5u);
  EXPECT_EQ(vesk_text::next_grapheme_boundary(text, 3), 5u);
  EXPECT_EQ(vesk_text::prev_grapheme_boundary(text, 5), 0u);
  EXPECT_EQ(vesk_text::prev_grapheme_boundary(text, 3), 0u);
  EXPECT_EQ(vesk_text::next_grapheme_boundary(text, 6), 6u);
  EXPECT_EQ(vesk_text::next_grapheme_boundary(text, 99), 6u);
  EXPECT_EQ(vesk_text::prev_grapheme_boundary(text, 99), 5u);
  EXPECT_EQ(vesk_text::prev_grapheme_boundary(text, 0), 0u);
  EXPECT_EQ(vesk_text::next_grapheme_boundary(std::string_view(), 0), 0u);
  // Six regional indicators are three flags whichever piece holds which.
  const std::string flags = "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE\U0001F1F9";
  const vesk_text::SplitText split{std::string_view(flags).substr(0, 12), std::string_view(flags).substr(12)};
  EXPECT_EQ(vesk_text::next_grapheme_boundary(split, 8), 16u);
  EXPECT_EQ(vesk_text::prev_grapheme_boundary(split, 20), 16u);
  EXPECT_EQ(vesk_text::prev_grapheme_boundary(split, 16), 8u);
}

// Printable ASCII takes a shortcut past the property tables: each such character, between every
// kind of neighbour a rule reads, starts clusters exactly where U+00E9 (the same properties, looked
// up) does.
TEST(GraphemeBoundaries, PrintableAsciiAsTheTablesWouldHaveIt) {
  for (char32_t c = 0x20; c < 0x7F; ++c) {
    EXPECT_EQ(vesk_text::grapheme_break(c), vesk_text::GraphemeBreak::Other);
    EXPECT_EQ(vesk_text::indic_conjunct_break(c), vesk_text::IndicConjunctBreak::None);
    EXPECT_FALSE(vesk_text::is_extended_pictographic(c));
  }
  const std::string before[] = {"",         "a",      "\n",     "\r",      "\u0600",     "a\u0301", "\u1100",
                                "\U0001F44D", "\U0001F44D\u200D", "\U0001F1E9", "\u0915\u094D", "\u0915"};
  const std::string after[] = {"", "a", "\u0301", "\u200D", "\U0001F44D", "\U0001F1EA", "\u0915", "\u1161", "\n"};
  // Cluster starts as code point indices, so that texts of different byte lengths compare.
  const auto starts = [](std::string_view text) {
    std::vector<std::size_t> out;
    std::size_t index = 0;
    vesk_text::GraphemeSegmenter segmenter;
    for (std::size_t pos = 0; pos < text.size(); ++index) {
      if (segmenter.starts_cluster(vesk::next_char(text, pos))) out.push_back(index);
    }
    return out;
  };
  for (const auto& b : before) {
    for (const auto& a : after) {
      const auto looked_up = starts(b + "\u00E9" + a);
      for (char c = 0x20; c < 0x7F; ++c) EXPECT_EQ(starts(b + c + a), looked_up) << b << int{c} << a;
    }
  }
}

TEST(WordConformance, EveryLineOfTheUnicodeFile) {
  const auto cases = read_break_cases("WordBreakTest");
  ASSERT_GT(cases.size(), 1000u);
  for (const auto& c : cases) {
    std::vector<std::size_t> boundaries{0};
    for (const auto piece : vesk_text::word_bounds(c.text)) {
      boundaries.push_back(static_cast<std::size_t>(piece.data() + piece.size() - c.text.data()));
    }
    EXPECT_EQ(boundaries, expected_boundaries(c)) << c.line;
  }
}

TEST(WordBounds, PiecesAndWords) {
  const auto pieces = vesk_text::word_bounds("can't stop_me, 3.14 now");
  const std::vector<std::string_view> expected{"can't", " ", "stop_me", ",", " ", "3.14", " ", "now"};
  EXPECT_EQ(pieces, expected);
  EXPECT_TRUE(vesk_text::word_bounds("").empty());
  EXPECT_TRUE(vesk_text::is_word_piece("can't"));
  EXPECT_TRUE(vesk_text::is_word_piece("_"));
  EXPECT_TRUE(vesk_text::is_word_piece("\u4E2D"));
  EXPECT_TRUE(vesk_text::is_word_piece("\u0663"));
  EXPECT_FALSE(vesk_text::is_word_piece(" "));
  EXPECT_FALSE(vesk_text::is_word_piece(","));
  EXPECT_FALSE(vesk_text::is_word_piece("\U0001F600"));
}

}  // namespace
