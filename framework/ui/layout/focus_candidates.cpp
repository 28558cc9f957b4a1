/*
 * Walks each root depth first, a node before its children, and gathers everything into one result
 * that the walk holds by reference. The scope path is a single stack, pushed and popped around a
 * node's children, while the roving group is passed down as an argument, so a sibling never sees
 * it. A skipped node ends the walk for its whole subtree.
 */
#include "framework/ui/layout/focus_candidates.h"

namespace vesk_ui {
namespace {

bool skipped(const Style& style) {
  return style.inert() || style.box_style().hidden || style.a11y_hidden() == 1 || style.motion_ghost();
}

bool focusable(const LayoutNode& node) {
  const Boxed<UiInteractionStyle>& states = node.style.states();
  // States can only rule a node out here; a node without them goes on to the tab index, which is
  // enough for any kind.
  if (states && (states->disabled || !states->focusable)) return false;
  if (node.style.focus().tab_index) return true;
  if (const auto* leaf = std::get_if<ElementKind::Leaf>(&node.kind.value)) return leaf->widget && leaf->widget->focusable();
  return std::holds_alternative<ElementKind::Button>(node.kind.value) ||
         std::holds_alternative<ElementKind::IconButton>(node.kind.value) ||
         std::holds_alternative<ElementKind::Link>(node.kind.value) ||
         std::holds_alternative<ElementKind::Select>(node.kind.value) ||
         std::holds_alternative<ElementKind::Switch>(node.kind.value);
}

struct Walk {
  FocusCandidates& out;
  std::vector<std::string> scope_path;

  void visit(const LayoutNode& node, const std::optional<RovingGroup>& roving) {
    if (skipped(node.style)) return;
    const std::string key(text_of(node.key));
    const FocusSpec& spec = node.style.focus();
    if (focusable(node)) {
      if (const std::uint8_t direction = node.style.direction(); direction != 2) out.directions.emplace_back(key, direction);
      out.entries.push_back(FocusEntry{key, scope_path, roving, spec.tab_index.value_or(0), spec.autofocus});
    }
    // Pushed after the node's own entry is recorded, so a scope node lists only the scopes outside
    // it.
    if (spec.scope) {
      scope_path.push_back(key);
      out.scopes.emplace_back(key, *spec.scope);
    }
    std::optional<RovingGroup> children_group = roving;
    // Replaces the inherited group for descendants only; the node's own entry keeps the outer one.
    if (spec.roving) children_group = RovingGroup{key, spec.roving->orientation, spec.roving->wrap};
    for (const LayoutNode& child : node.children) visit(child, children_group);
    if (spec.scope) scope_path.pop_back();
  }
};

}  // namespace

FocusCandidates collect_focusables(std::span<const LayoutNode> roots) {
  FocusCandidates candidates;
  Walk walk{candidates, {}};
  for (const LayoutNode& root : roots) walk.visit(root, std::nullopt);
  return candidates;
}

}  // namespace vesk_ui
