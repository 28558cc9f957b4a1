#include "framework/ui/layout/stack_pass.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "framework/ui/layout/container_node.h"
#include "framework/ui/layout/node_measures.h"

namespace vesk_ui {
namespace {

// Only the nine positions place a child; anything else reads as unset.
bool has_alignment(const Style& style) { return style.stack_align() <= 8; }

// A child without an alignment fills when it is flexible or is itself a stack or a slot.
bool fills(const Element& child) {
  if (has_alignment(child.style)) return false;
  return child.style.flex() > 0.0f || std::holds_alternative<ElementKind::Stack>(child.kind.value) ||
         std::holds_alternative<ElementKind::Slot>(child.kind.value);
}

// The room a child has along one axis: the content extent less its insets, widened to an
// explicit size (with its margins), which may exceed the space.
float room_for(float content, float insets, const OptionalFloat& size, float margins) {
  float room = max_extent(content - insets, 0.0f);
  if (size) room = max_extent(room, max_extent(*size, 0.0f) + margins);
  return room;
}

struct ChildRoom {
  float width = 0.0f;
  float height = 0.0f;
};

ChildRoom room_of(const Style& style, float content_width, float content_height) {
  const Edges& inset = style.inset();
  const Edges& m = style.margin();
  return {room_for(content_width, inset[0] + inset[2], style.width(), m[0] + m[2]),
          room_for(content_height, inset[1] + inset[3], style.height(), m[1] + m[3])};
}

// Where the free space puts a child along one axis: `position` is 0, 1 or 2 (start, centre, end).
float aligned_offset(int position, float free) {
  if (position == 1) return free * 0.5f;
  if (position == 2) return free;
  return 0.0f;
}

// Paint order: z order 0 children keep their order and come first, the others follow stably
// sorted by z order, so a negative one is painted above the z order 0 children.
void order_for_painting(std::vector<LayoutNode>& nodes, const std::vector<const Element*>& children) {
  std::vector<std::size_t> order(nodes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto z_of = [&](std::size_t i) { return children[i]->style.z_index(); };
  if (std::all_of(order.begin(), order.end(), [&](std::size_t i) { return z_of(i) == 0; })) return;
  const auto lifted = std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return z_of(i) == 0; });
  std::stable_sort(lifted, order.end(), [&](std::size_t a, std::size_t b) { return z_of(a) < z_of(b); });
  std::vector<LayoutNode> painted;
  painted.reserve(nodes.size());
  for (const std::size_t i : order) painted.push_back(std::move(nodes[i]));
  nodes = std::move(painted);
}

}  // namespace

LayoutNode layout_stack(const PassRequest& request) {
  const LayoutConstraint& f = request.constraint;
  const Edges& p = request.padding;
  const float hp = p[0] + p[2];
  const float vp = p[1] + p[3];
  const bool tight_width = is_tight(f.min_width, f.max_width);
  const bool tight_height = is_tight(f.min_height, f.max_height);

  // Steps 1 and 2: every child laid out in the largest content box, filling ones stretched to it
  // along an axis that is already fixed.
  const float W = max_extent(f.max_width - hp, 0.0f);
  const float H = max_extent(f.max_height - vp, 0.0f);
  const std::vector<const Element*> children = order_children(request.element.children);
  std::vector<LayoutNode> nodes;
  nodes.reserve(children.size());
  float widest = 0.0f;
  float tallest = 0.0f;
  for (const Element* child : children) {
    const Style& style = child->style;
    const ChildRoom room = room_of(style, W, H);
    LayoutConstraint constraint{0.0f, room.width, 0.0f, room.height};
    if (fills(*child)) {
      if (tight_width && !style.width()) constraint.min_width = room.width;
      if (tight_height && !style.height()) constraint.min_height = room.height;
    }
    LayoutNode node = layout_child(request, *child, constraint);
    const Edges& inset = style.inset();
    widest = max_extent(widest, inset[0] + inset[2] + node.width());
    tallest = max_extent(tallest, inset[1] + inset[3] + node.height());
    nodes.push_back(std::move(node));
  }

  // Step 3: the stack is as large as its largest child, unless its size is fixed.
  const float width = tight_width ? f.max_width : clamp_extent(widest + hp, f.min_width, f.max_width);
  const float height = tight_height ? f.max_height : clamp_extent(tallest + vp, f.min_height, f.max_height);
  const float content_width = max_extent(width - hp, 0.0f);
  const float content_height = max_extent(height - vp, 0.0f);

  // Step 4: filling children follow the final content box on an axis that moved by more than
  // half a point.
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Element& child = *children[i];
    const Style& style = child.style;
    if (!fills(child) || (style.width() && style.height())) continue;
    const ChildRoom room = room_of(style, content_width, content_height);
    LayoutNode& node = nodes[i];
    if (!style.width() && std::fabs(node.width() - room.width) > 0.5f) {
      node = layout_child(request, child,
                          LayoutConstraint{room.width, room.width, style.height() ? 0.0f : room.height, room.height});
    } else if (!style.height() && std::fabs(node.height() - room.height) > 0.5f) {
      node = layout_child(request, child,
                          LayoutConstraint{style.width() ? 0.0f : room.width, room.width, room.height, room.height});
    }
  }

  // Step 5: placement by alignment and inset inside the content box.
  const float content_left = request.x + request.margin[0] + p[0];
  const float content_top = request.y + request.margin[1] + p[1];
  for (LayoutNode& node : nodes) {
    const Style& style = node.style;
    const Edges& inset = style.inset();
    const Edges& m = style.margin();
    const int alignment = has_alignment(style) ? style.stack_align() : 0;
    const float free_x = max_extent(content_width - (inset[0] + inset[2]) - (m[0] + m[2]) - node.width(), 0.0f);
    const float free_y = max_extent(content_height - (inset[1] + inset[3]) - (m[1] + m[3]) - node.height(), 0.0f);
    const float left = content_left + inset[0] + m[0] + aligned_offset(alignment % 3, free_x);
    const float top = content_top + inset[1] + m[1] + aligned_offset(alignment / 3, free_y);
    node.offset_subtree(left - node.x0, top - node.y0);
  }

  // Step 6.
  order_for_painting(nodes, children);
  return container_node(request, width, height, std::move(nodes));
}

}  // namespace vesk_ui
