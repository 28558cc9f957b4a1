#pragma once
// A laid-out node's own 2D transform (style property 89) as a matrix: scale and rotation about a
// pivot given in fractions of the node's box, then the translation. Painting applies it; hit
// testing and the accessibility bounds map points back through its inverse.
#include <optional>

#include "framework/math/affine2d.h"
#include "framework/ui/layout/layout_node.h"
#include "framework/ui/style/property_records.h"

namespace vesk_ui {

vesk_math::Affine2d node_transform_matrix(const Transform2d& transform, float x0, float y0, float x1, float y1);

// The point that `matrix` maps onto `point`; none when the matrix cannot be inverted (a zero or
// non-finite determinant) or the answer is not finite.
std::optional<vesk_math::Vec2> inverse_map_point(const vesk_math::Affine2d& matrix, vesk_math::Vec2 point);

}  // namespace vesk_ui
