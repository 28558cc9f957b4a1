#pragma once
// The small questions the flow passes and the paint pass ask of an item: how it aligns across a
// line, and where the first line of text in a laid-out subtree sits.
#include <cstdint>
#include <variant>

#include "framework/ui/layout/layout_node.h"
#include "framework/ui/style/enums.h"
#include "framework/ui/style/style.h"

namespace vesk_ui {

// The item's alignment across a line. `cross_margins` picks the auto margins that count: 0 the left
// and right ones, 1 the top and bottom ones, which is the code of the line's own `Axis` (a column's
// cross margins are left and right). Auto margins win over `align_self`, which wins over the
// container's alignment.
AlignItems effective_cross_alignment(const Style& style, std::uint8_t cross_margins, AlignItems container);
// The same from the style's box, read once by the caller. Inline: a line asks it of every item.
inline AlignItems effective_cross_alignment(const BoxStyle& box, std::uint8_t cross_margins, AlignItems container) {
  const bool start = cross_margins == 0 ? box.margin_auto.left : box.margin_auto.top;
  const bool end = cross_margins == 0 ? box.margin_auto.right : box.margin_auto.bottom;
  if (start) return end ? AlignItems::Center : AlignItems::End;
  if (end) return AlignItems::Start;
  return box.align_self.value_or(container);
}

inline bool is_text_node(const LayoutNode& node) {
  return std::holds_alternative<ElementKind::Text>(node.kind.value);
}

// Calls `visit` for every Text node that shows at least one line, the node before its children.
template <class Visit>
void visit_text_nodes(const LayoutNode& node, Visit& visit) {
  if (is_text_node(node) && !node.lines.empty()) visit(node);
  for (const LayoutNode& child : node.children) visit_text_nodes(child, visit);
}

// The visitor that finds the first text line's baseline, measured from the container's top: the
// text node's top, its top padding and its font size (16 when not positive). Later nodes change
// nothing.
struct FirstTextBaseline {
  const LayoutNode& container;
  bool found = false;
  float offset = 0.0f;

  void operator()(const LayoutNode& node) {
    if (found) return;
    found = true;
    offset = node.y0 + node.style.padding()[1] + node.style.font_size_or_default(16.0f) - container.y0;
  }
};

// A laid-out item's baseline from its top: its first text line's, else its bottom edge.
float item_baseline(const LayoutNode& item);

}  // namespace vesk_ui
