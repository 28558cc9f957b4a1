#pragma once
// The built-in cell font: a 5 × 7 dot font drawn in 6 × 8 cells that needs no font file, and the
// font-less text metrics built on it, which keep layout working when no font exists at all.
//
// There is one estimate, of a text at a size; callers that speak of an estimate "mode 1" mean it.
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

namespace vesk_text {

struct TextMetrics {
  float width = 0;
  float height = 0;
  float ascent = 0;
  float descent = 0;

  bool operator==(const TextMetrics&) const = default;
};

// The metrics of `text` in the cell font at `size`: the cell scale is size ÷ 8 rounded half away
// from zero, kept within 1..16; the width is the widest line's display columns (at least 1) × 6
// cells, the height the number of lines (split at line feeds; a trailing one starts one more) × 8.
TextMetrics estimate_text_metrics(std::string_view text, float size);

// The parts of that estimate for a caller that sums a text's columns itself: the cell scale at
// `size`, and `count` cells of `unit` pixels, saturating at the largest u32.
inline constexpr std::uint32_t kCellWidthUnits = 6;
inline constexpr std::uint32_t kCellHeightUnits = 8;
std::uint32_t cell_scale(float size);
inline std::uint32_t cell_extent(std::uint32_t count, std::uint32_t unit) {
  const std::uint64_t product = static_cast<std::uint64_t>(count) * unit;
  return product > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                             : static_cast<std::uint32_t>(product);
}

// The 7 rows of 5 dots of `c`, top row first, the bit of weight 16 the leftmost dot. Lower-case
// letters share their upper-case glyph; a character without a glyph gets the box.
using GlyphRows = std::array<std::uint8_t, 7>;
GlyphRows builtin_glyph_rows(char32_t c);
inline constexpr GlyphRows kBoxGlyph = {31, 17, 17, 17, 17, 17, 31};

// White space (drawn as nothing) or a character with a glyph of its own.
bool builtin_can_draw(char32_t c);

}  // namespace vesk_text
