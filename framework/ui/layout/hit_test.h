#pragma once
// Which laid-out node lies under the pointer. Rectangles are surface coordinates; the point is
// mapped through each node's inverse transform on the way down. Anchored overlays hang outside
// their parents' flow, so they are tested first, the last (topmost) first.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/ui/layout/layout_node.h"

namespace vesk_ui {

// Pointer-events modes: the node receives, ignores, or takes its parent's mode.
inline constexpr std::uint8_t kPointerEventsReceive = 0;
inline constexpr std::uint8_t kPointerEventsIgnore = 1;
inline constexpr std::uint8_t kPointerEventsInherit = 2;

// The node's own mode from its box record: Auto receives, None ignores, absent inherits.
std::uint8_t pointer_events_mode(const Style& style);

// The anchored descendants of `node` in tree order; an anchored node's own subtree is left to it.
std::vector<const LayoutNode*> collect_anchored_descendants(const LayoutNode& node);

// The key of the node hit at (x, y), or none. With `any_node` every node under the point counts;
// otherwise only interactive kinds, press-handled nodes and slots (a slot answers with its
// identifier when it has one). `ignore` is the pointer-events state the root inherits.
std::optional<std::string_view> hit_test_layout_tree(const LayoutNode& root, bool any_node, bool ignore, float x,
                                                     float y);
// The same for one node and its ordinary children, the point in the node's parent's coordinates.
std::optional<std::string_view> hit_test_node(const LayoutNode& node, bool any_node, bool ignore, float x, float y);

// The pointer-events state the node with `key` inherits, walking down from `node` that inherits
// `inherited`: kPointerEventsReceive or kPointerEventsIgnore, or kPointerEventsInherit when no
// node has the key.
std::uint8_t pointer_events_for_key(const LayoutNode& node, std::string_view key, std::uint8_t inherited);

}  // namespace vesk_ui
