/*
 * Builds a leaf's layout node, placing a box of the given size past the request's margins.
 */
#include "framework/ui/layout/leaf_node.h"

#include <utility>

namespace vesk_ui {

LayoutNode leaf_node(const PassRequest& request, float width, float height, std::vector<std::string> lines) {
  LayoutNode node = empty_layout_node(request.element.kind, request.element.name, request.style, request.received,
                                      request.x, request.y);
  node.lines = std::move(lines);
  // Margins shift the box without shrinking it: x 10, margin 4, width 50 span 14 to 64.
  node.x0 = request.x + request.margin[0];
  node.y0 = request.y + request.margin[1];
  node.x1 = node.x0 + width;
  node.y1 = node.y0 + height;
  return node;
}

}  // namespace vesk_ui
