#pragma once
// Where a text op's glyphs land on the canvas, from the same layout and glyph caches the canvas
// draws them with, so a redraw limited to what changed never leaves a glyph's edge behind.
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/ui/paint/paint_op.h"

namespace vesk_paint::software {

struct SoftwareCanvas;

// One placed glyph's pixels: x0, y0 inclusive, x1, y1 exclusive (may lie outside the canvas).
struct GlyphExtent {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The rectangle of every glyph the op draws with the canvas's font stack (the op at the canvas's
// pixel scale, as the canvas draws it). None when the op moves or paints its glyphs (motion,
// material, halo): those reach further than the glyphs' own boxes, and the caller must then take
// the op as able to touch any pixel.
std::optional<std::vector<GlyphExtent>> text_glyph_extents(SoftwareCanvas& canvas, const vesk_ui::PaintOp::Text& op);

}  // namespace vesk_paint::software
