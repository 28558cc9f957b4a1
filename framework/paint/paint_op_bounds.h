#pragma once
// The rectangle an op may touch: the executor marks layers dirty with it and the frame diff reports
// a replaced op's old place with it.
//
// Decisions:
// - path and clip_path: the tight bounds of the outline after the op's transform, prepared as the
//   rasteriser prepares it (a stroke's outline, not the centre line), grown by 1 for path; none when
//   the outline is empty or its bounds are not finite.
// - stroke_rect: the rectangle grown by half the line width, which is drawn across the edge;
//   icon: at least the 8-point square of the placeholder an icon without layers is drawn as.
// - effect_push: the group rectangle grown on each side by the sum over its effects of how far each
//   paints outside its box (effect_outset), as the canvas sums the blurs of one layer.
#include <optional>

#include "framework/ui/paint/paint_op.h"

namespace vesk_paint {

// left, top, right, bottom in surface points.
struct OpBounds {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  bool operator==(const OpBounds&) const = default;
};

std::optional<OpBounds> op_bounds(const vesk_ui::PaintOp& op);

// The side of the square an icon without layers is drawn as: its size, but at least 8.
inline float icon_placeholder_side(float size) { return size > 8.0f ? size : 8.0f; }

}  // namespace vesk_paint
