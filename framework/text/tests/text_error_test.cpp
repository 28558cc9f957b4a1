/*
 * Pins the exact message of each error kind, through to_string and through fmt::format.
 */
#include "framework/text/text_error.h"

#include <gtest/gtest.h>

namespace {

TEST(TextError, Texts) {
  using vesk_text::TextError;
  EXPECT_EQ(vesk_text::to_string(TextError{TextError::Empty{}}), "empty text");
  // The largest 64-bit value shows that the id is printed unsigned and in full.
  EXPECT_EQ(vesk_text::to_string(TextError{TextError::UnsupportedFont{{18446744073709551615u}}}),
            "unsupported font FontId(18446744073709551615)");
  EXPECT_EQ(vesk_text::to_string(TextError{TextError::TooLarge{}}), "text too large to rasterize");
  EXPECT_EQ(vesk_text::to_string(TextError{TextError::InvalidOutline{}}), "invalid outline font");
  // A short code point is padded to four digits, while U+1F600 below keeps its five.
  EXPECT_EQ(vesk_text::to_string(TextError{TextError::MissingGlyph{0x41}}), "missing glyph U+0041");
  EXPECT_EQ(fmt::format("{}", TextError{TextError::MissingGlyph{0x1F600}}), "missing glyph U+1F600");
}

}  // namespace
