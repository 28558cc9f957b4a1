#pragma once
// Searches of the laid-out and element trees: depth first, node before its children, children in
// order (the hook search goes the other way, see below).
#include <cstdint>
#include <string_view>

#include "framework/ui/element/element.h"
#include "framework/ui/layout/layout_node.h"

namespace vesk_ui {

// The first node whose key has the bytes of `key`, or null.
const LayoutNode* find_layout_node_by_key(const LayoutNode& node, std::string_view key);
LayoutNode* find_layout_node_by_key(LayoutNode& node, std::string_view key);
// The same search, the entry the owner lifecycle, motion and the anchored attachment call.
const LayoutNode* find_layout_node_by_key_alt(const LayoutNode& node, std::string_view key);
LayoutNode* find_layout_node_by_key_alt(LayoutNode& node, std::string_view key);

// The element that takes input through an input hook: the children from last to first, each
// searched in turn, before the element itself; null when none carries one.
const Element* find_element_with_hook(const Element& element);

// How deep the animated part of the tree goes: 0 when the node has no screen transition
// (property 93), else 1 for a leaf and 1 more than its deepest child otherwise.
std::uint64_t motion_depth(const LayoutNode& node);

}  // namespace vesk_ui
