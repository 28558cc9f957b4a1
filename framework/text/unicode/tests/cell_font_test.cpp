/*
 * Checks the cell font's measures and glyph lookup against fixed values. Text metrics rest on a
 * cell of 6 by 8 units times a scale derived from the font size, so the expected numbers are
 * products of columns, lines and scale. Columns are counted per cluster but width classes per code
 * point, which is why a sequence can measure less than the sum of its parts.
 */
#include "framework/text/unicode/cell_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/text/unicode/char_width.h"

namespace {

using vesk_text::TextMetrics;

TEST(EstimateTextMetrics, EmptyTextAtSixteen) {
  // Size 16 means scale 2, and the empty text still measures one column and one line: 6 * 2 = 12
  // wide and 8 * 2 = 16 high. Ascent and descent add up to that height.
  const TextMetrics m = vesk_text::estimate_text_metrics("", 16);
  EXPECT_FLOAT_EQ(m.width, 12);
  EXPECT_FLOAT_EQ(m.height, 16);
  EXPECT_FLOAT_EQ(m.ascent, 13.6f);
  EXPECT_FLOAT_EQ(m.descent, 2.4f);
}

TEST(EstimateTextMetrics, ScaleFromSize) {
  // The expected scales fit size / 8 rounded with halves going up, then held to 1..16: 20 / 8 =
  // 2.5 gives 3, 200 / 8 = 25 gives 16, and 3.9 / 8 rounds to 0 and is raised to 1. NaN needs care
  // because it compares false with both limits.
  struct Case {
    float size;
    float scale;
  } cases[] = {{4, 1}, {3.9f, 1}, {12, 2}, {200, 16}, {0, 1}, {-8, 1}, {std::nanf(""), 1}, {1e30f, 16}, {20, 3}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(vesk_text::estimate_text_metrics("a", c.size).height, 8 * c.scale) << c.size;
  }
}

TEST(EstimateTextMetrics, LinesAndColumns) {
  // The trailing newline opens a second, empty line, which counts toward the height.
  EXPECT_FLOAT_EQ(vesk_text::estimate_text_metrics("a\n", 8).height, 16);
  // The widest line sets the width: 3 columns from "cde", not 5 from both lines.
  EXPECT_FLOAT_EQ(vesk_text::estimate_text_metrics("ab\ncde", 16).width, 3 * 2 * 6);
  EXPECT_FLOAT_EQ(vesk_text::estimate_text_metrics("ab\ncde", 16).height, 2 * 2 * 8);
  EXPECT_FLOAT_EQ(vesk_text::estimate_text_metrics("\u0301", 8).width, 6);  // 0 columns count as 1
  EXPECT_FLOAT_EQ(vesk_text::estimate_text_metrics("\u4E2D", 8).width, 12);
}

TEST(DisplayColumns, Clusters) {
  EXPECT_EQ(vesk_text::display_columns("\u2614\uFE0E"), 1u);
  EXPECT_EQ(vesk_text::display_columns("\u2614"), 2u);
  EXPECT_EQ(vesk_text::display_columns("\u4E2D"), 2u);
  EXPECT_EQ(vesk_text::display_columns("e\u0301"), 1u);
  EXPECT_EQ(vesk_text::display_columns("\u0301"), 0u);
  EXPECT_EQ(vesk_text::display_columns(""), 0u);
  // Each regional indicator has width class 2 by itself, so adding up code points would give 4.
  EXPECT_EQ(vesk_text::display_columns("\U0001F1E9\U0001F1EA"), 2u);  // a flag is one cluster
}

TEST(CharWidthClass, ZeroWideAndNarrow) {
  struct Case {
    char32_t c;
    std::uint32_t width;
  } cases[] = {{U'\n', 0},  {0x0301, 0}, {0x200D, 0},  {0xFE0F, 0},  {0x1F3FB, 0}, {0x20E3, 0}, {0xFEFF, 0},
               {U'\r', 1},  {U'a', 1},   {0x0E01, 1},  {0x4E2D, 2},  {0xAC00, 2},  {0xFF01, 2}, {0x1F600, 2},
               {0x1F1E6, 2}, {0x2614, 2}, {0xFFE6, 2},  {0xFFE7, 1}};
  // The cast is needed because C++20 deletes the operator that streams a char32_t to a narrow
  // stream.
  for (const auto& c : cases) EXPECT_EQ(vesk_text::char_width_class(c.c), c.width) << std::hex << int(c.c);
}

TEST(TextPresentationEmoji, Clusters) {
  EXPECT_TRUE(vesk_text::is_text_presentation_emoji("\u2614\uFE0E"));
  EXPECT_FALSE(vesk_text::is_text_presentation_emoji("\u2614"));
  EXPECT_FALSE(vesk_text::is_text_presentation_emoji("\u2614\uFE0F"));
  // The text selector is not enough by itself; the character before it must be an emoji.
  EXPECT_FALSE(vesk_text::is_text_presentation_emoji("a\uFE0E"));
  EXPECT_FALSE(vesk_text::is_text_presentation_emoji(""));
}

TEST(BuiltinGlyphs, RowsAndDrawing) {
  // Characters the font has no drawing for get the box, and for U'J' and U+4E2D builtin_can_draw
  // agrees by returning false.
  EXPECT_EQ(vesk_text::builtin_glyph_rows(U'j'), vesk_text::kBoxGlyph);
  EXPECT_EQ(vesk_text::builtin_glyph_rows(U'J'), vesk_text::kBoxGlyph);
  EXPECT_EQ(vesk_text::builtin_glyph_rows(U'q'), vesk_text::kBoxGlyph);
  EXPECT_EQ(vesk_text::builtin_glyph_rows(U'x'), (vesk_text::GlyphRows{0, 17, 10, 4, 10, 17, 0}));
  EXPECT_EQ(vesk_text::builtin_glyph_rows(U'x'), vesk_text::builtin_glyph_rows(0x2716));
  EXPECT_EQ(vesk_text::builtin_glyph_rows(U'a'), vesk_text::builtin_glyph_rows(U'A'));
  EXPECT_EQ(vesk_text::builtin_glyph_rows(0x2014), vesk_text::builtin_glyph_rows(U'-'));
  EXPECT_EQ(vesk_text::builtin_glyph_rows(U'0'), (vesk_text::GlyphRows{14, 17, 19, 21, 25, 17, 14}));
  EXPECT_EQ(vesk_text::builtin_glyph_rows(0x4E2D), vesk_text::kBoxGlyph);
  EXPECT_TRUE(vesk_text::builtin_can_draw(0x3000));
  EXPECT_TRUE(vesk_text::builtin_can_draw(U'\t'));
  EXPECT_TRUE(vesk_text::builtin_can_draw(U'z'));
  EXPECT_TRUE(vesk_text::builtin_can_draw(0x00F7));
  EXPECT_FALSE(vesk_text::builtin_can_draw(U'J'));
  EXPECT_FALSE(vesk_text::builtin_can_draw(0x4E2D));
}

}  // namespace
