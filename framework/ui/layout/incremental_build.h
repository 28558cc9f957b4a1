#pragma once
// The per-frame build of a surface: retained descriptors are matched by identity, unchanged
// subtrees keep their cached nodes, look-only changes are restyled in place, dirty subtrees are
// laid out again, and anchored overlays are placed against what was laid out before them.
#include <cstdint>
#include <string_view>

#include "framework/ui/element/element.h"
#include "framework/ui/layout/layout_constraint.h"
#include "framework/ui/layout/node_descriptor.h"
#include "framework/ui/layout/surface_layout.h"

namespace vesk_ui {

// One frame of the surface. The host passes the content size as an exact constraint and the
// previous generation plus one.
SurfaceLayout build_surface_layout(SurfaceLayoutState& state, Element root, LayoutConstraint constraint,
                                   std::uint64_t generation);

// Brings the descriptor subtree up to date by each node's change, counting into `stats`; returns
// whether any node in it was restyled or laid out again.
bool update_descriptor_tree(NodeDescriptor& descriptor, LayoutPassStats& stats);

// Bottom-up: each child's cached node replaces the parent's cached child that stands for it, when
// the parent's cached node has as many children as the descriptor. The n-th child descriptor with
// a key stands for the n-th cached child with that key: names may repeat among siblings.
void sync_cached_children(NodeDescriptor& descriptor);

// Remembers the node's constraint and origin with the descriptor, keeps a copy of the node and
// stores each child descriptor from the node's child that stands for it (matched as in
// `sync_cached_children`); the subtree is then `Unchanged`.
void store_layout(NodeDescriptor& descriptor, const LayoutNode& node);
// The same, keeping `node` itself.
void store_layout(NodeDescriptor& descriptor, LayoutNode&& node);

}  // namespace vesk_ui
