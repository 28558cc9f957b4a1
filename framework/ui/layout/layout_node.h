#pragma once
// A laid-out box: what every layout pass returns and what painting, hit testing and the surface
// entry points read. Nodes are values owned by their parent's child list or by the caller; the key
// and the style are shared references, everything else is the node's own.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/layout/layout_constraint.h"
#include "framework/ui/layout/surface_state.h"
#include "framework/ui/style/element_kind.h"
#include "framework/ui/style/style.h"

namespace vesk_ui {

struct LayoutNode {
  // Laid-out children in the paint order of the pass that made them; their rectangles are in
  // surface coordinates, like their parent's.
  std::vector<LayoutNode> children;
  // The display lines of a text node, one string per line; empty for containers.
  std::vector<std::string> lines;
  NodeSurfaceState surface_state;
  ElementKind kind{ElementKind::Box{}};
  SharedText key;
  Style style;
  // Border box: left, top, right, bottom.
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
  // What the node was laid out under, before its margins were taken off.
  LayoutConstraint constraint;
  // Where the node was asked to lay out.
  float origin_x = 0.0f;
  float origin_y = 0.0f;

  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }

  // A deep copy: children copied in order, lines and kind copied, key and style shared (each
  // gains one counted reference).
  LayoutNode clone() const;
  // Moves the node and every descendant: both corners and the origin gain (dx, dy). Inline down to
  // the children: a pass moves every child it places, and most are leaves.
  void offset_subtree(float dx, float dy) {
    x0 += dx;
    x1 += dx;
    y0 += dy;
    y1 += dy;
    origin_x += dx;
    origin_y += dy;
    if (!children.empty()) offset_children(dx, dy);
  }
  // `offset_subtree` of each child.
  void offset_children(float dx, float dy);
};

// An empty slot among nodes.
using OptionalLayoutNode = std::optional<LayoutNode>;

// The empty box of a node that shows nothing: no children or lines, the rectangle collapsed to
// (x, y), the given constraint and origin, the neutral surface state.
LayoutNode empty_layout_node(const ElementKind& kind, const SharedText& key, const Style& style,
                             LayoutConstraint constraint, float x, float y);

// The side of a text field's icon slot for a laid-out field: its height and its style.
float text_field_affix_extent(const LayoutNode& node, std::size_t icon_name_length);

}  // namespace vesk_ui
