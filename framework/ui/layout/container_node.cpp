#include "framework/ui/layout/container_node.h"

#include <utility>

#include "framework/ui/layout/node_measures.h"

namespace vesk_ui {

LayoutNode layout_child(const PassRequest& request, const Element& child, const Style& style,
                        LayoutConstraint constraint) {
  return layout_dispatch(child, style, request.theme, request.cache, constraint, 0.0f, 0.0f);
}

LayoutNode layout_child_measured(const PassRequest& request, const Element& child, LayoutConstraint constraint,
                                 const LaidMeasure& measured) {
  return layout_dispatch_measured(child, child.style, request.theme, request.cache, constraint, 0.0f, 0.0f, measured);
}

StoredMeasure measure_child(const PassRequest& request, const Element& child, LayoutConstraint constraint,
                            const StyleReads* reads) {
  return measure_dispatch(child, child.style, request.theme, request.cache, constraint, 0.0f, 0.0f, reads);
}

void move_margin_box_to(LayoutNode& child, float x, float y) {
  // The origin is where the child's margin box was laid out (a cache hit moves it along).
  child.offset_subtree(x - child.origin_x, y - child.origin_y);
}

LayoutNode container_node(const PassRequest& request, float width, float height, std::vector<LayoutNode> children) {
  LayoutNode node = childless_container_node(request.element, request.received, request.margin, request.x, request.y,
                                             width, height);
  node.children = std::move(children);
  mirror_children_rtl(node);
  return node;
}

LayoutNode childless_container_node(const Element& element, const LayoutConstraint& received, const Edges& margin,
                                    float x, float y, float width, float height) {
  const float x0 = x + margin[0];
  const float y0 = y + margin[1];
  // Built in one step: a default node would make a kind and take a style only to replace them.
  return LayoutNode{.children = {},
                    .lines = {},
                    .surface_state = {},
                    .kind = element.kind,
                    .key = element.name,
                    .style = element.style,
                    .x0 = x0,
                    .y0 = y0,
                    .x1 = x0 + width,
                    .y1 = y0 + height,
                    // Like every node, it records what it was given before its margins came off.
                    .constraint = received,
                    .origin_x = x,
                    .origin_y = y};
}

}  // namespace vesk_ui
