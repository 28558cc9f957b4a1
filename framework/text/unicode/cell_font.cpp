/*
 * Estimates text metrics and supplies dot glyphs without a font file. Metrics come from counting
 * lines and display columns and multiplying them by a cell size, which is a whole multiple of the
 * 6 × 8 cell. Glyphs come from a sorted table, and both glyph queries go through the same lookup,
 * so they agree on which characters have a shape.
 */
#include "framework/text/unicode/cell_font.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "framework/base/saturating.h"
#include "framework/base/white_space.h"
#include "framework/text/unicode/char_width.h"

namespace vesk_text {
namespace {

struct Glyph {
  char32_t c;
  GlyphRows rows;
};

// Shapes that several code points share are named once; a row of 31 sets all five dots.
constexpr GlyphRows kDash = {0, 0, 0, 31, 0, 0, 0};
constexpr GlyphRows kDot = {0, 0, 0, 0, 0, 6, 6};
constexpr GlyphRows kSlash = {1, 2, 4, 8, 16, 0, 0};
constexpr GlyphRows kCross = {0, 17, 10, 4, 10, 17, 0};

// Sorted by code point for bisection.
constexpr Glyph kGlyphs[] = {
    {U' ', {0, 0, 0, 0, 0, 0, 0}},       {U'(', {2, 4, 8, 8, 8, 4, 2}},
    {U')', {8, 4, 2, 2, 2, 4, 8}},       {U'+', {0, 4, 4, 31, 4, 4, 0}},
    {U'-', kDash},                       {U'.', kDot},
    {U'/', kSlash},                      {U'0', {14, 17, 19, 21, 25, 17, 14}},
    {U'1', {4, 12, 4, 4, 4, 4, 14}},     {U'2', {14, 17, 1, 2, 4, 8, 31}},
    {U'3', {14, 17, 1, 6, 1, 17, 14}},   {U'4', {2, 6, 10, 18, 31, 2, 2}},
    {U'5', {31, 16, 30, 1, 1, 17, 14}},  {U'6', {6, 8, 16, 30, 17, 17, 14}},
    {U'7', {31, 1, 2, 4, 8, 8, 8}},      {U'8', {14, 17, 17, 14, 17, 17, 14}},
    {U'9', {14, 17, 17, 15, 1, 2, 12}},  {U':', {0, 6, 6, 0, 6, 6, 0}},
    {U'=', {0, 0, 31, 0, 31, 0, 0}},     {U'A', {14, 17, 17, 31, 17, 17, 17}},
    {U'B', {30, 17, 17, 30, 17, 17, 30}}, {U'C', {14, 17, 16, 16, 16, 17, 14}},
    {U'D', {30, 17, 17, 17, 17, 17, 30}}, {U'E', {31, 16, 16, 30, 16, 16, 31}},
    {U'F', {31, 16, 16, 30, 16, 16, 16}}, {U'G', {14, 17, 16, 23, 17, 17, 14}},
    {U'H', {17, 17, 17, 31, 17, 17, 17}}, {U'I', {14, 4, 4, 4, 4, 4, 14}},
    {U'K', {17, 18, 20, 24, 20, 18, 17}}, {U'L', {16, 16, 16, 16, 16, 16, 31}},
    {U'M', {17, 27, 21, 17, 17, 17, 17}}, {U'N', {17, 25, 21, 19, 17, 17, 17}},
    {U'O', {14, 17, 17, 17, 17, 17, 14}}, {U'P', {30, 17, 17, 30, 16, 16, 16}},
    {U'R', {30, 17, 17, 30, 20, 18, 17}}, {U'S', {15, 16, 16, 14, 1, 1, 30}},
    {U'T', {31, 4, 4, 4, 4, 4, 4}},      {U'U', {17, 17, 17, 17, 17, 17, 14}},
    {U'V', {17, 17, 17, 17, 17, 10, 4}}, {U'W', {17, 17, 17, 21, 21, 27, 17}},
    {U'X', kCross},                      {U'Y', {17, 17, 10, 4, 4, 4, 4}},
    {U'Z', {31, 1, 2, 4, 8, 16, 31}},    {0x00B7, kDot},
    {0x00D7, kCross},                    {0x00F7, kSlash},
    {0x2013, kDash},                     {0x2014, kDash},
    {0x2212, kDash},                     {0x2715, kCross},
    {0x2716, kCross},
};

// The bisection stops at the first entry not below c, which may be another character: J has no
// entry and lands on K, so the code point is compared before the rows are used.
std::optional<GlyphRows> own_glyph(char32_t c) {
  if (c >= U'a' && c <= U'z') c -= U'a' - U'A';
  const auto* end = std::end(kGlyphs);
  const auto* it = std::lower_bound(std::begin(kGlyphs), end, c, [](const Glyph& g, char32_t v) { return g.c < v; });
  if (it == end || it->c != c) return std::nullopt;
  return it->rows;
}

}  // namespace

std::uint32_t cell_scale(float size) {
  // Size 14 gives 1.75 and so scale 2; size 0 is raised to 1 and size 200, which gives 25, is cut
  // to 16. The conversion saturates because a plain cast of a negative or huge float to an
  // unsigned integer is undefined.
  return std::clamp<std::uint32_t>(vesk::saturating_cast<std::uint32_t>(std::round(size * 0.125f)), 1, 16);
}

// For example, "ab" and a line feed at size 16 give scale 2, two columns and two lines: width 2 ×
// 12 = 24, height 2 × 16 = 32, ascent 27.2 and descent 4.8.
TextMetrics estimate_text_metrics(std::string_view text, float size) {
  const std::uint32_t scale = cell_scale(size);
  std::uint32_t lines = 1;
  std::uint32_t columns = 1;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    // After a trailing line feed, start equals the text's size, which substr accepts: it gives an
    // empty line, and columns keeps its minimum of 1.
    columns = std::max(columns, display_columns(text.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) break;
    // Stays at the maximum, as wrapping round to 0 would make the height vanish.
    lines = lines == std::numeric_limits<std::uint32_t>::max() ? lines : lines + 1;
    start = end + 1;
  }
  // The scale is at most 16, so the unit is at most 96 pixels here and 128 below; only the product
  // with the count can grow too large, and cell_extent saturates that.
  const auto width = static_cast<float>(cell_extent(columns, scale * kCellWidthUnits));
  const auto height = static_cast<float>(cell_extent(lines, scale * kCellHeightUnits));
  return {width, height, 0.85f * height, 0.15f * height};
}

GlyphRows builtin_glyph_rows(char32_t c) { return own_glyph(c).value_or(kBoxGlyph); }

// White space is asked for separately because the table has an entry for the plain space alone.
// The fallback box does not count as drawable.
bool builtin_can_draw(char32_t c) { return vesk::is_white_space(c) || own_glyph(c).has_value(); }

}  // namespace vesk_text
