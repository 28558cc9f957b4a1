#pragma once
// Our reader of the COLR table, versions 0 and 1. FreeType 2.12 as Debian 12 builds it leaves its
// version 1 calls out, so the paint graph is read here from the table's own bytes: the base glyph
// list, the layer list, the clip list and every paint format, each variable form with its default
// values (the default instance is drawn; deltas are not applied).
//
// A glyph's colour form becomes the list of painter calls that draw it, so that the same reading
// answers "does the face have a colour form of this glyph" and drives the painter. Fonts are
// outside input: every offset is checked against the table, and anything that does not fit, a
// format we do not know, a cycle in the graph (through the layer list or a colour glyph that
// paints itself), a graph deeper than kMaxColrPaintDepth or one that takes more than
// kMaxColrPaintVisits paints gives no colour form at all, never a part of one.
//
// A glyph in the version 1 base glyph list is read from there (as the table's design intends:
// the version 0 layers are the fallback for readers of version 0 only), else from the version 0
// records. The glyph's clip box, when the clip list has one, clips the whole graph; a colour glyph
// painted by another brings its own clip box. A composite draws its backdrop, then its source,
// both source-over. Colour lines whose stops reach outside 0..1 are mapped onto 0..1 by moving the
// gradient's geometry, since the rasteriser keeps offsets within 0..1.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "framework/math/affine2d.h"
#include "framework/paint/software/colour_brush.h"

namespace vesk_paint::software {

struct ColrTransformPush {
  vesk_math::Affine2d transform;
};
struct ColrTransformPop {};
struct ColrClipGlyph {
  std::uint32_t glyph = 0;
};
struct ColrClipBox {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
struct ColrClipPop {};
struct ColrPaintBrush {
  Brush brush;
};
// One call of the colour glyph painter, in font units.
using ColrCommand =
    std::variant<ColrTransformPush, ColrTransformPop, ColrClipGlyph, ColrClipBox, ColrClipPop, ColrPaintBrush>;

inline constexpr int kMaxColrPaintDepth = 64;
inline constexpr std::size_t kMaxColrPaintVisits = 16384;

// The painter calls that draw the glyph from the COLR table's bytes; none when the table has no
// colour form of the glyph or the form it has is malformed.
std::optional<std::vector<ColrCommand>> read_colr_glyph(std::span<const std::uint8_t> colr, std::uint32_t glyph);

}  // namespace vesk_paint::software
