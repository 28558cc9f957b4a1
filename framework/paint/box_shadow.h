#pragma once
// The outline of a box whose four corners have their own elliptical radii, for a shadow's shape
// and the element's own outline alike.
#include <array>

#include "framework/vector/path_builder.h"

namespace vesk_paint {

struct CornerRadii {
  float rx = 0.0f;
  float ry = 0.0f;
};

struct CornerBox {
  // Top-left, top-right, bottom-right, bottom-left.
  std::array<CornerRadii, 4> radii{};
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};

// Lines and quarter-ellipse arcs while the radii fit the box; radii larger than the box give the
// flattened outline clipped to the box, as a polygon. An empty box gives an empty path.
vesk_ui::VectorPath box_shadow(const CornerBox& box);

// One corner: the quarter arc from `start` when both radii are above 0, else a line to the corner
// point, which squares the corner.
void corner_arc(vesk_vector::PathBuilder& builder, vesk_math::Vec2 centre, CornerRadii radii, vesk_math::Vec2 corner,
                double start);

}  // namespace vesk_paint
