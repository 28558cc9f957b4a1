/*
 * Walks the layout and element trees recursively. The key searches share one template that keeps
 * the constness of the node passed in, and they and the hook search stop at the first match, while
 * motion_depth goes below a node only when it has a screen transition.
 */
#include "framework/ui/layout/tree_queries.h"

#include <algorithm>

namespace vesk_ui {
namespace {

// One search for both constnesses.
template <class Node>
Node* find_by_key(Node& node, std::string_view key) {
  // With duplicate keys a parent wins over its descendants, and an earlier child's whole subtree
  // over a later child.
  if (text_of(node.key) == key) return &node;
  for (auto& child : node.children) {
    if (Node* found = find_by_key(child, key)) return found;
  }
  return nullptr;
}

}  // namespace

const LayoutNode* find_layout_node_by_key(const LayoutNode& node, std::string_view key) {
  return find_by_key(node, key);
}
LayoutNode* find_layout_node_by_key(LayoutNode& node, std::string_view key) { return find_by_key(node, key); }
const LayoutNode* find_layout_node_by_key_alt(const LayoutNode& node, std::string_view key) {
  return find_by_key(node, key);
}
LayoutNode* find_layout_node_by_key_alt(LayoutNode& node, std::string_view key) { return find_by_key(node, key); }

const Element* find_element_with_hook(const Element& element) {
  for (auto it = element.children.rbegin(); it != element.children.rend(); ++it) {
    if (const Element* found = find_element_with_hook(*it)) return found;
  }
  return element.handlers().input_hook ? &element : nullptr;
}

std::uint64_t motion_depth(const LayoutNode& node) {
  // A node without a transition cuts the count: if it is the only child of an animated root, the
  // root gives 1 even with animated grandchildren.
  if (!node.style.screen_transition().has_value()) return 0;
  std::uint64_t deepest = 0;
  for (const LayoutNode& child : node.children) deepest = std::max(deepest, motion_depth(child));
  return 1 + deepest;
}

}  // namespace vesk_ui
