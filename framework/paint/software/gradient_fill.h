#pragma once
// Gradient fills of the canvas. The stop list is the vector rasteriser's prepared list and its
// sampling (`vesk_vector::prepare_stops`, `vesk_vector::gradient_color`): one rule for every
// gradient the painters draw, which the GPU renderer shares when it encodes gradient instances.
#include <optional>

#include "framework/paint/software/rasterizer.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_paint::software {

// The rounded rect of the op filled, row span by row span, with the colour of its gradient at each
// pixel centre, interpolated in the stored straight values (not premultiplied, not linearised); a
// large rect takes the colour from a table of the ramp, to a 2048th of its length.
void draw_gradient_rect(const PixelTarget& target, std::optional<PixelRect> clip, const vesk_ui::PaintOp::GradientRect& op);

}  // namespace vesk_paint::software
