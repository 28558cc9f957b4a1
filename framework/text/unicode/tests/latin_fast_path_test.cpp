/*
 * Checks how a text is shaped into clusters with widths, script classes, kerning and a direction,
 * and checks the single-character functions behind those results. The shaping tests compare whole
 * results, while the later ones pin script classes, kerning pairs and emoji presentation directly.
 * Despite the function's name, the inputs include Hebrew, Arabic, Han and emoji, so results for
 * other scripts are part of what must hold.
 */
#include "framework/text/unicode/latin_fast_path.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/text/unicode/char_width.h"

namespace {

using vesk_text::LatinCluster;
using vesk_text::Presentation;

TEST(ShapePureLatin, KerningPairs) {
  const auto av = vesk_text::shape_pure_latin("AV");
  EXPECT_EQ(av.kerning, -120);
  EXPECT_EQ(av.kerned_pairs, 1u);
  EXPECT_EQ(av.pair_table, "pure_latin_pair_table");
  // Kerning is reported apart from the width: total_width stays at 2 cells in spite of the -120.
  EXPECT_EQ(av.total_width, 2u);
  const auto spaced = vesk_text::shape_pure_latin("A V");
  // The space takes part as a neighbour of both letters, so A and V no longer form a pair.
  EXPECT_EQ(spaced.kerning, 0);
  EXPECT_EQ(spaced.kerned_pairs, 0u);
  // A zero-width cluster between the letters does not break the pair.
  const auto joined = vesk_text::shape_pure_latin("To\u200By");
  EXPECT_EQ(joined.kerning, -90);
  EXPECT_EQ(joined.kerned_pairs, 1u);
  const auto many = vesk_text::shape_pure_latin("WAVY Tea");
  EXPECT_EQ(many.kerning, -120 - 120 - 90);  // W A, A V, T e; V Y is not in the table
  // Counts just the pairs that have kerning: the eight characters make seven neighbouring pairs,
  // and three of them are in the table.
  EXPECT_EQ(many.kerned_pairs, 3u);
}

TEST(ShapePureLatin, ClustersAndWidths) {
  const auto crlf = vesk_text::shape_pure_latin("a\r\nb");
  // The line break yields no cluster of its own, yet its two bytes still count in the offsets, so
  // "b" runs from byte 3 to byte 4.
  ASSERT_EQ(crlf.clusters.size(), 2u);
  EXPECT_EQ(crlf.clusters[0], (LatinCluster{0, 1, 1, 1}));
  EXPECT_EQ(crlf.clusters[1], (LatinCluster{3, 4, 1, 1}));
  const auto keycap = vesk_text::shape_pure_latin("1\uFE0F\u20E3");
  ASSERT_EQ(keycap.clusters.size(), 1u);
  // The digit, the selector and the enclosing keycap form one cluster two cells wide, although the
  // selector and the keycap have width class 0 by themselves.
  EXPECT_EQ(keycap.clusters[0].width_class, 2u);
  EXPECT_EQ(keycap.clusters[0].script, 0);
  EXPECT_EQ(vesk_text::shape_pure_latin("\u2614\uFE0E").clusters[0].width_class, 1u);
  EXPECT_EQ(vesk_text::shape_pure_latin("\u4E2D").clusters[0].width_class, 2u);
  // The end is a byte offset: "e" takes one byte and U+0301 two, giving 3. Width and script are
  // those of the base letter.
  EXPECT_EQ(vesk_text::shape_pure_latin("e\u0301").clusters[0], (LatinCluster{0, 3, 1, 1}));
  EXPECT_TRUE(vesk_text::shape_pure_latin("").clusters.empty());
}

// A printable ASCII character alone skips the general cluster measures: it gets what they give,
// for its cluster's width and class, its cells and the kerning it takes part in.
TEST(ShapePureLatin, PrintableAsciiAsTheGeneralMeasuresGive) {
  // The bound has to stay exclusive: where char is signed, 0x7F is its largest value, and a loop
  // running while c <= 0x7F would never end.
  for (char c = 0x20; c < 0x7F; ++c) {
    const auto cp = static_cast<char32_t>(c);
    const std::string alone(1, c);
    const auto segments = vesk_text::shape_pure_latin(alone);
    ASSERT_EQ(segments.clusters.size(), 1u) << int{c};
    EXPECT_EQ(segments.clusters[0], (LatinCluster{0, 1, vesk_text::char_width_class(cp), vesk_text::script_class(cp)}))
        << int{c};
    EXPECT_EQ(vesk_text::display_columns(alone), vesk_text::char_width_class(cp)) << int{c};
    // Beside a cluster the general path measures ("e" with an acute), the same pair and cells.
    const std::string mixed = alone + "e\u0301" + alone;
    const auto kerned = vesk_text::shape_pure_latin(mixed);
    // The accented cluster kerns as its base "e", once with the character before it and once with
    // the one after. The two copies of the character never meet, so no third pair enters the sum.
    EXPECT_EQ(kerned.kerning, vesk_text::pair_kerning(cp, U'e') + vesk_text::pair_kerning(U'e', cp)) << int{c};
    // For "a" this is 2 * 1 + 1 = 3 cells; the 1 is the accented "e", whose mark adds nothing.
    EXPECT_EQ(vesk_text::display_columns(mixed), 2 * vesk_text::char_width_class(cp) + 1) << int{c};
  }
}

TEST(ShapePureLatin, DominantScriptAndDirection) {
  const auto hebrew = vesk_text::shape_pure_latin("\u05E9\u05DC\u05D5\u05DD ab");
  // Four Hebrew letters outweigh two Latin ones, and the direction follows the dominant script
  // even though the text also holds Latin.
  EXPECT_EQ(hebrew.dominant_script, 7);
  EXPECT_TRUE(hebrew.right_to_left);
  const auto arabic = vesk_text::shape_pure_latin("\u0645\u0631\u062D\u0628\u0627");
  EXPECT_EQ(arabic.dominant_script, 6);
  EXPECT_TRUE(arabic.right_to_left);
  // Two Han characters count 4 and outweigh three Latin letters.
  EXPECT_EQ(vesk_text::shape_pure_latin("abc\u4E2D\u6587").dominant_script, 2);
  // On a tie the class met first wins.
  EXPECT_EQ(vesk_text::shape_pure_latin("ab\u4E2D").dominant_script, 1);
  // Same characters as the tie above with the order swapped: the Han character weighs 2, as much
  // as "ab", and now comes first.
  EXPECT_EQ(vesk_text::shape_pure_latin("\u4E2Dab").dominant_script, 2);
  // With digits, a space and punctuation alone, the dominant script stays at class 0 and the
  // direction left to right.
  const auto digits = vesk_text::shape_pure_latin("123 !");
  EXPECT_EQ(digits.dominant_script, 0);
  EXPECT_FALSE(digits.right_to_left);
}

TEST(ScriptClass, ClassesInOrder) {
  // The precomposed U+00E9 is class 8, while "e" followed by U+0301 is shaped as class 1 above, so
  // composing or decomposing a text beforehand can change its script result.
  struct Case {
    char32_t c;
    int script;
  } cases[] = {{U'a', 1},    {U'Z', 1},     {0x4E00, 2},  {0x3400, 2},   {0xF900, 2},  {0xAC00, 3},
               {0x1100, 3},  {0x3041, 4},   {0x30A2, 5},  {0x0627, 6},   {0x0750, 6},  {0x05D0, 7},
               {U'1', 0},    {U' ', 0},     {0x2B50, 0},  {0x1F600, 0},  {0x1F1E6, 0}, {0x00E9, 8},
               {0x0E01, 8}};
  for (const auto& c : cases) EXPECT_EQ(vesk_text::script_class(c.c), c.script) << std::hex << int(c.c);
}

TEST(PairKerning, TableAndZeroElsewhere) {
  EXPECT_EQ(vesk_text::pair_kerning(U'A', U'W'), -120);
  EXPECT_EQ(vesk_text::pair_kerning(U'F', U'o'), -70);
  EXPECT_EQ(vesk_text::pair_kerning(U'L', U'T'), -60);
  EXPECT_EQ(vesk_text::pair_kerning(U'P', U'a'), -80);
  EXPECT_EQ(vesk_text::pair_kerning(U'R', U'A'), -40);
  EXPECT_EQ(vesk_text::pair_kerning(U'T', U'u'), -90);
  EXPECT_EQ(vesk_text::pair_kerning(U'W', U'A'), -120);
  EXPECT_EQ(vesk_text::pair_kerning(U'Y', U'A'), -120);
  EXPECT_EQ(vesk_text::pair_kerning(U'Y', U'e'), -90);
  EXPECT_EQ(vesk_text::pair_kerning(U'y', U'a'), -30);
  // A pair is ordered and case-sensitive: A before V kerns by -120, but V before "a", "a" before V
  // and A before "v" give 0. T before A is 0 too, although T kerns with "u".
  EXPECT_EQ(vesk_text::pair_kerning(U'V', U'a'), 0);
  EXPECT_EQ(vesk_text::pair_kerning(U'a', U'V'), 0);
  EXPECT_EQ(vesk_text::pair_kerning(U'A', U'v'), 0);
  EXPECT_EQ(vesk_text::pair_kerning(U'T', U'A'), 0);
}

TEST(ClusterPresentation, SelectorsThenProperty) {
  EXPECT_EQ(vesk_text::cluster_presentation("\U0001F600"), Presentation::emoji);
  // A selector overrides the character's own default, here emoji, and in the U+2602 case below it
  // does so in the other direction.
  EXPECT_EQ(vesk_text::cluster_presentation("\U0001F600\uFE0E"), Presentation::text);
  EXPECT_EQ(vesk_text::cluster_presentation("\u2614"), Presentation::emoji);
  EXPECT_EQ(vesk_text::cluster_presentation("\u2602"), Presentation::text);  // no Emoji_Presentation
  EXPECT_EQ(vesk_text::cluster_presentation("\u2602\uFE0F"), Presentation::emoji);
  // With both selectors present, the closing U+FE0E decides.
  EXPECT_EQ(vesk_text::cluster_presentation("\u2602\uFE0F\uFE0E"), Presentation::text);
  EXPECT_EQ(vesk_text::cluster_presentation("a"), Presentation::text);
  EXPECT_EQ(vesk_text::cluster_presentation(""), Presentation::text);
}

}  // namespace
