#pragma once
// The bounds pass: for every op of a list, an integer rectangle holding every pixel its drawing can
// touch (larger is allowed, smaller never), or "no extent" when that cannot be known. The damage
// tracking, the effect capture and the side layers decide what to redraw and what to skip with it.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/gpu_render/op_bounds.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_render {

// One glyph box of a shaped text run, in device pixels.
struct TextGlyphBox {
  PixelRect box;
  // The painter draws the run's shadow under every glyph that is not a colour glyph.
  bool takes_shadow = true;
};

struct TextBoxes {
  std::vector<TextGlyphBox> glyphs;  // glyphs whose source cannot be found are left out
  // The shadow's offset in 1/64 units, when the run carries a valid shadow.
  std::optional<std::array<float, 2>> shadow_offset;
};

// Where the glyphs of a text op land; the renderer answers from the same shaped-run and glyph
// caches it draws with, so measuring a text op costs no second shaping.
class TextBoxSource {
 public:
  virtual ~TextBoxSource() = default;
  // `op` is already at the frame's scale.
  virtual TextBoxes text_boxes(const vesk_ui::PaintOp::Text& op, float scale) = 0;
};

// Last frame's bounds and, per new op, its match in last frame's list.
struct PreviousBounds {
  std::span<const OpBounds> bounds;
  std::span<const OpMatch> matches;
};

// One OpBounds per op, in order, at `scale`. No extent is cut to the surface: the callers clamp.
// A matched op takes its old bounds; an old index outside the old list is a programming error and
// stops the program. Without a text source text ops have no extent.
std::vector<OpBounds> op_pixel_bounds(TextBoxSource* text, std::span<const vesk_ui::PaintOp> ops, float scale,
                                      std::optional<PreviousBounds> previous = std::nullopt);

// The bounds of one op already at the frame's scale.
OpBounds measure_op(TextBoxSource* text, const vesk_ui::PaintOp& op, float scale);

// The outline a path op draws (its stroke's outline when it strokes) under its transform, one
// pixel larger on every side and snapped; none when no outline can be built.
std::optional<PixelRect> path_op_bounds(const vesk_ui::PathDraw& draw);

// The union of the glyph boxes, with each box that takes the shadow also moved by the shadow's
// offset (times 64 and the scale); (0, 0, 0, 0) for no glyphs.
PixelRect text_op_bounds(const TextBoxes& boxes, float scale);

}  // namespace vesk_render
