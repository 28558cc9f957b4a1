/*
 * Finds the key or slot id of the topmost node under a point. `hit_test_layout_tree` first tries
 * the anchored subtrees, the last one found first, and then the remaining tree through
 * `hit_test_node`, which maps the point into each node's own coordinates and asks the children
 * before the node itself. Whether pointer events are ignored passes down from parent to child
 * until a node sets its own mode. Anchored subtrees are entered directly, so
 * `pointer_events_for_key` works out what they would have inherited.
 */
#include "framework/ui/layout/hit_test.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "framework/ui/layout/node_transform.h"

namespace vesk_ui {
namespace {

const Transform2d kIdentityTransform{};

// Does not descend into an anchored child; what is anchored inside it is collected when
// `hit_test_layout_tree` recurses into that child. The starting node is never added, which keeps
// that recursion finite.
void collect_anchored(const LayoutNode& node, std::vector<const LayoutNode*>& out) {
  for (const LayoutNode& child : node.children) {
    if (child.style.is_anchored()) {
      out.push_back(&child);
    } else {
      collect_anchored(child, out);
    }
  }
}

bool is_pressable_kind(const ElementKind& kind) {
  return std::holds_alternative<ElementKind::Button>(kind.value) ||
         std::holds_alternative<ElementKind::IconButton>(kind.value) ||
         std::holds_alternative<ElementKind::Link>(kind.value) ||
         std::holds_alternative<ElementKind::Select>(kind.value) ||
         std::holds_alternative<ElementKind::Switch>(kind.value);
}

// The right and bottom edges are excluded, so two boxes sharing an edge never both contain a point
// and an empty box contains none.
bool inside(const LayoutNode& node, vesk_math::Vec2 p) {
  return node.x0 <= p.x && p.x < node.x1 && node.y0 <= p.y && p.y < node.y1;
}

// Whether any child sets a z order, which makes the test order differ from plain reverse order.
bool any_z_order(const LayoutNode& node) {
  for (const LayoutNode& child : node.children) {
    if (child.style.z_index() != 0) return true;
  }
  return false;
}

// The children in the order they are tested when some set a z order: topmost first. As the stack
// paints them, plain children keep their order and come first, then the others stably by z order
// (a negative one above the plain ones too); the later of two equals is on top.
std::vector<const LayoutNode*> z_test_order(const LayoutNode& node) {
  // Children A (0), B (2), C (-1) and D (0) paint as A, D, C, B and are therefore tested as B, C,
  // D, A.
  std::vector<const LayoutNode*> order;
  order.reserve(node.children.size());
  for (const LayoutNode& child : node.children) {
    if (child.style.z_index() == 0) order.push_back(&child);
  }
  const auto plain = static_cast<std::ptrdiff_t>(order.size());
  for (const LayoutNode& child : node.children) {
    if (child.style.z_index() != 0) order.push_back(&child);
  }
  // Only the part after the plain children is sorted. Stability matters: equal z orders keep child
  // order, and the reversal then tests the later one first.
  std::stable_sort(order.begin() + plain, order.end(), [](const LayoutNode* a, const LayoutNode* b) {
    return a->style.z_index() < b->style.z_index();
  });
  std::reverse(order.begin(), order.end());
  return order;
}

// Decides whether the node itself takes a point already known to lie in its box. A leaf asks its
// widget, with the point relative to the box's corner, and `any_node` does not override a refusal.
// A slot always takes the point.
std::optional<std::string_view> self_hit(const LayoutNode& node, bool any_node, vesk_math::Vec2 local) {
  if (const auto* leaf = std::get_if<ElementKind::Leaf>(&node.kind.value)) {
    const bool accepted = leaf->widget && leaf->widget->accepts_pointer({local.x - node.x0, local.y - node.y0});
    if (accepted || node.style.prop_94()) return text_of(node.key);
    return std::nullopt;
  }
  if (const auto* slot = std::get_if<ElementKind::Slot>(&node.kind.value)) {
    if (!slot->id.empty()) return std::string_view(slot->id);
    return text_of(node.key);
  }
  if (any_node || is_pressable_kind(node.kind) || node.style.prop_94()) return text_of(node.key);
  return std::nullopt;
}

}  // namespace

// A style without a mode gives the inherit value, which leaves the decision to the ancestors.
std::uint8_t pointer_events_mode(const Style& style) {
  const std::optional<PointerEvents>& mode = style.box_style().pointer_events;
  if (!mode) return kPointerEventsInherit;
  return *mode == PointerEvents::None ? kPointerEventsIgnore : kPointerEventsReceive;
}

std::vector<const LayoutNode*> collect_anchored_descendants(const LayoutNode& node) {
  std::vector<const LayoutNode*> out;
  collect_anchored(node, out);
  return out;
}

std::optional<std::string_view> hit_test_layout_tree(const LayoutNode& root, bool any_node, bool ignore, float x,
                                                     float y) {
  const std::vector<const LayoutNode*> anchored = collect_anchored_descendants(root);
  const std::uint8_t inherited = ignore ? kPointerEventsIgnore : kPointerEventsReceive;
  for (auto it = anchored.rbegin(); it != anchored.rend(); ++it) {
    // The lookup leaves out the anchored node's own mode, which `hit_test_node` applies later. If
    // the key is not found, the caller's `ignore` is used.
    const std::uint8_t found = pointer_events_for_key(root, text_of((*it)->key), inherited);
    const bool flag = found == kPointerEventsInherit ? ignore : found == kPointerEventsIgnore;
    // Passes on the original point, so transforms and clipping of the ancestors do not affect an
    // anchored subtree.
    if (auto hit = hit_test_layout_tree(**it, any_node, flag, x, y)) return hit;
  }
  return hit_test_node(root, any_node, ignore, x, y);
}

std::optional<std::string_view> hit_test_node(const LayoutNode& node, bool any_node, bool ignore, float x, float y) {
  const std::uint8_t mode = pointer_events_mode(node.style);
  const bool ignored = mode == kPointerEventsInherit ? ignore : mode == kPointerEventsIgnore;
  // Ends the search for this node and the children tested through it, unlike an ignored node,
  // whose children are still tried.
  if (node.style.motion_ghost() || node.style.inert()) return std::nullopt;
  // Most nodes have no transform; the identity maps every finite point onto itself.
  const Transform2d& transform = node.style.transform();
  std::optional<vesk_math::Vec2> local;
  if (transform == kIdentityTransform && std::isfinite(x) && std::isfinite(y)) {
    local = vesk_math::Vec2{x, y};
  } else {
    local = inverse_map_point(node_transform_matrix(transform, node.x0, node.y0, node.x1, node.y1), {x, y});
  }
  if (!local) return std::nullopt;

  // A clipping node hides whatever sticks out of its box, so a point outside it skips the
  // children. Without clipping, a child can be hit beyond its parent's box.
  const bool clips = node.style.clip() || std::holds_alternative<ElementKind::Scroll>(node.kind.value);
  const bool in_box = inside(node, *local);
  if (!clips || in_box) {
    // Anchored children are tested on their own, before the tree they hang from.
    auto test = [&](const LayoutNode& child) -> std::optional<std::string_view> {
      if (child.style.is_anchored()) return std::nullopt;
      // Hands down the mapped point, so nested transforms add up level by level.
      return hit_test_node(child, any_node, ignored, local->x, local->y);
    };
    if (any_z_order(node)) {
      for (const LayoutNode* child : z_test_order(node)) {
        if (auto hit = test(*child)) return hit;
      }
    } else {
      for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) {
        if (auto hit = test(*it)) return hit;
      }
    }
  }
  // Comes after the children because a child may turn pointer events back on below an ignoring
  // parent.
  if (ignored || !in_box) return std::nullopt;
  return self_hit(node, any_node, *local);
}

// Returns the mode that reaches the first node with this key, searching depth first. `inherited`
// must be ignore or receive, because the inherit value is the signal for a key that was not found.
std::uint8_t pointer_events_for_key(const LayoutNode& node, std::string_view key, std::uint8_t inherited) {
  if (text_of(node.key) == key) return inherited;
  const std::uint8_t mode = pointer_events_mode(node.style);
  const std::uint8_t passed = mode == kPointerEventsInherit ? inherited : mode;
  for (const LayoutNode& child : node.children) {
    const std::uint8_t found = pointer_events_for_key(child, key, passed);
    if (found != kPointerEventsInherit) return found;
  }
  return kPointerEventsInherit;
}

}  // namespace vesk_ui
