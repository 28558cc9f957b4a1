#pragma once
// Whether a frame laid out the same nodes as the one the host kept, so the host can keep what it
// derived from that frame (its copy of the roots, the focusable nodes) instead of deriving it again.
#include <span>

#include "framework/ui/layout/layout_node.h"

namespace vesk_app {

// The same roots in the same order, node for node: every rectangle, origin and constraint float
// with the same bits, the same kind, surface state and lines, and the very same key, style list and
// custom widget objects (so keeping the old nodes changes no identity a cache may key on).
bool same_laid_trees(std::span<const vesk_ui::LayoutNode> a, std::span<const vesk_ui::LayoutNode> b);

}  // namespace vesk_app
