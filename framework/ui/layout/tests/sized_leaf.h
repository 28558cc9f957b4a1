#pragma once
// A stand-in leaf of a natural size: it takes whatever its constraint leaves of that size, the way
// a real leaf does, so container passes can be tested and measured on their own.
#include "framework/ui/layout/layout_constraint.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/layout_node.h"

namespace vesk_ui::testing {

inline LayoutNode sized_leaf_node(const PassRequest& request, float natural_width, float natural_height) {
  LayoutNode node = empty_layout_node(request.element.kind, request.element.name, request.style, request.received,
                                      request.x, request.y);
  const LayoutConstraint& c = request.constraint;
  node.x0 = request.x + request.margin[0];
  node.y0 = request.y + request.margin[1];
  node.x1 = node.x0 + clamp_extent(natural_width, c.min_width, c.max_width);
  node.y1 = node.y0 + clamp_extent(natural_height, c.min_height, c.max_height);
  return node;
}

}  // namespace vesk_ui::testing
