#include "framework/ui/layout/layout_node.h"

#include "framework/ui/element/style_builders.h"

namespace vesk_ui {

LayoutNode LayoutNode::clone() const {
  // Every member's copy is the deep copy wanted: the vectors copy element by element, the kind copies
  // its strings and shares a Leaf's widget, and the key and style handles take a reference.
  return *this;
}

void LayoutNode::offset_children(float dx, float dy) {
  for (LayoutNode& child : children) child.offset_subtree(dx, dy);
}

LayoutNode empty_layout_node(const ElementKind& kind, const SharedText& key, const Style& style,
                             LayoutConstraint constraint, float x, float y) {
  // Built in one step: a default node would make a kind and take a style only to replace them.
  return LayoutNode{.children = {},
                    .lines = {},
                    .surface_state = {},
                    .kind = kind,
                    .key = key,
                    .style = style,
                    .x0 = x,
                    .y0 = y,
                    .x1 = x,
                    .y1 = y,
                    .constraint = constraint,
                    .origin_x = x,
                    .origin_y = y};
}

float text_field_affix_extent(const LayoutNode& node, std::size_t icon_name_length) {
  return text_field_affix_extent(node.height(), node.style, icon_name_length);
}

}  // namespace vesk_ui
